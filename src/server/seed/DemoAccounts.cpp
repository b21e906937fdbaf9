/*
 * Creates a confirmed identity account for an e-mail, unless the store already has that username,
 * in which case nothing is written and the given password is ignored.
 */
#include "seed/DemoAccounts.h"
#include "auth/identity/Srp.h"
#include "idp/Clock.h"
#include "idp/Encoding.h"
#include "idp/IdpStore.h"

namespace sanvira::server::seed {

bool ensureAccount(ServerContext& ctx, const std::string& email, const std::string& password) {
    idp::IdpStore store(*ctx.db);
    if (store.findByUsername(email))
        return true;
    idp::UserRecord user;
    user.sub = idp::randomUuid();
    user.username = email;
    user.email = email;
    // Stored as sign-up would store it: salt and verifier only, already confirmed.
    const auto verifier = srp::makeVerifier(srp::poolName(ctx.options.userPoolId), user.sub, password);
    user.saltHex = verifier.saltHex;
    user.verifierHex = verifier.verifierHex;
    user.confirmed = true;
    // A failed insert still counts as success if the username can be found afterwards, whoever
    // added it.
    return store.insertUser(user, idp::now()) || store.findByUsername(email).has_value();
}

} // namespace sanvira::server::seed
