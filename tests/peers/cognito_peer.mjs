// An independent client of the identity emulator: the public JavaScript SDK of the user-pool
// service signs up, confirms with the code from the development outbox, signs in with SRP,
// refreshes, recovers a password, is refused a wrong one, and signs out (revoking the refresh
// token, then every session).
//
// usage: node cognito_peer.mjs BASE_URL USER_POOL_ID CLIENT_ID
import { createPublicKey, createVerify, randomBytes } from 'node:crypto';
import cognito from 'amazon-cognito-identity-js';

const { AuthenticationDetails, CognitoUser, CognitoUserPool } = cognito;

const [baseArg, userPoolId, clientId] = process.argv.slice(2);
if (!baseArg || !userPoolId || !clientId) {
  console.error('usage: node cognito_peer.mjs BASE_URL USER_POOL_ID CLIENT_ID');
  process.exit(2);
}
const base = baseArg.replace(/\/+$/, '');
const pool = new CognitoUserPool({ UserPoolId: userPoolId, ClientId: clientId, endpoint: `${base}/` });

let passed = 0;
let failed = 0;
async function step(name, fn) {
  try {
    await fn();
    passed += 1;
    console.log(`PASS   ${name}`);
  } catch (err) {
    failed += 1;
    console.log(`FAIL!  ${name}: ${err && (err.code || err.name)}: ${err && err.message}`);
  }
}
function check(condition, what) {
  if (!condition) throw new Error(what);
}

const signUp = (email, password) =>
  new Promise((resolve, reject) => pool.signUp(email, password, [], null, (e, r) => (e ? reject(e) : resolve(r))));
const user = (email) => new CognitoUser({ Username: email, Pool: pool });
const confirm = (email, code) =>
  new Promise((resolve, reject) => user(email).confirmRegistration(code, true, (e, r) => (e ? reject(e) : resolve(r))));
const signIn = (email, password) =>
  new Promise((resolve, reject) => {
    const u = user(email);
    u.authenticateUser(new AuthenticationDetails({ Username: email, Password: password }), {
      onSuccess: (session) => resolve({ user: u, session }),
      onFailure: reject,
      newPasswordRequired: () => reject(new Error('unexpected NEW_PASSWORD_REQUIRED')),
      mfaRequired: () => reject(new Error('unexpected MFA challenge')),
    });
  });
const refresh = (u, refreshToken) =>
  new Promise((resolve, reject) => u.refreshSession(refreshToken, (e, s) => (e ? reject(e) : resolve(s))));
const forgot = (email) =>
  new Promise((resolve, reject) =>
    user(email).forgotPassword({ onSuccess: resolve, onFailure: reject, inputVerificationCode: resolve }));
const confirmPassword = (email, code, password) =>
  new Promise((resolve, reject) =>
    user(email).confirmPassword(code, password, { onSuccess: resolve, onFailure: reject }));
async function expectError(promise, code) {
  try {
    await promise;
  } catch (err) {
    check(err.code === code, `expected ${code}, got ${err.code}: ${err.message}`);
    return err;
  }
  throw new Error(`expected ${code}, got success`);
}

async function latestCode(email, kind) {
  const res = await fetch(`${base}/dev/outbox?email=${encodeURIComponent(email)}`);
  check(res.ok, `outbox answered ${res.status}`);
  const { items } = await res.json();
  check(Array.isArray(items) && items.length > 0, 'no outbox entry');
  check(items[0].kind === kind, `latest outbox entry is ${items[0].kind}, not ${kind}`);
  check(/^\d{6}$/.test(items[0].code), 'the code is not six digits');
  return items[0].code;
}

async function verifyWithJwks(jwt) {
  const [h, p, s] = jwt.split('.');
  const header = JSON.parse(Buffer.from(h, 'base64url').toString('utf8'));
  check(header.alg === 'RS256', `alg ${header.alg}`);
  const res = await fetch(`${base}/.well-known/jwks.json`);
  const { keys } = await res.json();
  const jwk = keys.find((k) => k.kid === header.kid);
  check(jwk, 'kid not in the key set');
  const verifier = createVerify('RSA-SHA256');
  verifier.update(`${h}.${p}`);
  check(verifier.verify(createPublicKey({ key: jwk, format: 'jwk' }), Buffer.from(s, 'base64url')),
        'signature does not verify with the published key');
}

const email = `Peer.${Date.now()}.${randomBytes(3).toString('hex')}@Clinica.pe`;
const password = 'Consultorio2024';
const newPassword = 'Consultorio2025';
let userSub = '';
let signedIn = null;

await step('sign up', async () => {
  const r = await signUp(email, password);
  check(r.userConfirmed === false, 'userConfirmed should be false');
  check(typeof r.userSub === 'string' && r.userSub.length > 0, 'no userSub');
  check(r.codeDeliveryDetails && r.codeDeliveryDetails.DeliveryMedium === 'EMAIL', 'no e-mail delivery');
  userSub = r.userSub;
});
await step('sign up again with the name in other case is refused', async () => {
  await expectError(signUp(email.toLowerCase(), password), 'UsernameExistsException');
});
await step('weak password is refused', async () => {
  await expectError(signUp(`weak.${email}`, 'short1'), 'InvalidPasswordException');
});
await step('unconfirmed user cannot sign in', async () => {
  await expectError(signIn(email, password), 'UserNotConfirmedException');
});
await step('wrong code is refused', async () => {
  const code = await latestCode(email, 'signup');
  await expectError(confirm(email, code === '000000' ? '000001' : '000000'), 'CodeMismatchException');
});
await step('confirm with the code from the outbox', async () => {
  const r = await confirm(email, await latestCode(email, 'signup'));
  check(r === 'SUCCESS', `confirmRegistration answered ${r}`);
});
await step('sign in with SRP', async () => {
  signedIn = await signIn(email, password);
  const s = signedIn.session;
  check(s.isValid(), 'session not valid');
  const claims = s.getIdToken().decodePayload();
  check(claims.sub === userSub, 'sub differs from the sign-up answer');
  check(claims.email === email, `email claim ${claims.email}`);
  check(claims.token_use === 'id' && claims.aud === clientId, 'id token claims');
  check(s.getAccessToken().decodePayload().token_use === 'access', 'access token use');
  check(s.getRefreshToken().getToken().length > 0, 'no refresh token');
  await verifyWithJwks(s.getIdToken().getJwtToken());
  await verifyWithJwks(s.getAccessToken().getJwtToken());
});
await step('sign in with the name in lower case', async () => {
  const r = await signIn(email.toLowerCase(), password);
  check(r.session.getIdToken().decodePayload().sub === userSub, 'another account');
});
await step('refresh the session', async () => {
  check(signedIn, 'not signed in');
  const old = signedIn.session;
  const s = await refresh(signedIn.user, old.getRefreshToken());
  check(s.isValid(), 'refreshed session not valid');
  check(s.getIdToken().getJwtToken() !== old.getIdToken().getJwtToken(), 'same ID token');
  check(s.getIdToken().decodePayload().sub === userSub, 'refreshed sub');
  check(s.getRefreshToken().getToken() === old.getRefreshToken().getToken(), 'refresh token should be kept');
  await verifyWithJwks(s.getIdToken().getJwtToken());
});
await step('wrong password is NotAuthorizedException', async () => {
  const err = await expectError(signIn(email, 'Consultorio2099'), 'NotAuthorizedException');
  check(err.message === 'Incorrect username or password.', `message ${err.message}`);
});
await step('unknown user is answered as a wrong password', async () => {
  const err = await expectError(signIn(`nobody.${email}`, password), 'NotAuthorizedException');
  check(err.message === 'Incorrect username or password.', `message ${err.message}`);
});
await step('password recovery', async () => {
  const details = await forgot(email);
  check(details && details.CodeDeliveryDetails && details.CodeDeliveryDetails.DeliveryMedium === 'EMAIL',
        'no delivery details');
  const code = await latestCode(email, 'recovery');
  await confirmPassword(email, code, newPassword);
  await expectError(signIn(email, password), 'NotAuthorizedException');
  const r = await signIn(email, newPassword);
  check(r.session.isValid(), 'no session with the new password');
});

const globalSignOut = (u) =>
  new Promise((resolve, reject) => u.globalSignOut({ onSuccess: resolve, onFailure: reject }));
const signOutRevoking = (u) => new Promise((resolve, reject) => u.signOut((e) => (e ? reject(e) : resolve())));

await step('sign-out revokes the refresh token', async () => {
  const { user: u, session } = await signIn(email, newPassword);
  check(!!session.getAccessToken().decodePayload().origin_jti, 'the access token names no origin_jti');
  const refreshToken = session.getRefreshToken();
  await signOutRevoking(u);
  await expectError(refresh(user(email), refreshToken), 'NotAuthorizedException');
});
await step('global sign-out ends every session', async () => {
  const first = await signIn(email, newPassword);
  const second = await signIn(email, newPassword);
  const r = await globalSignOut(first.user);
  check(r === 'SUCCESS', `globalSignOut answered ${r}`);
  await expectError(refresh(user(email), second.session.getRefreshToken()), 'NotAuthorizedException');
  await expectError(refresh(user(email), first.session.getRefreshToken()), 'NotAuthorizedException');
});

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
