// The signed-in REST client's reply decoding: status, Content-Type (charset) and body as a
// server, a proxy or an attacker on the way may send them.
// Input: "<status> <Content-Type>\n<body>".

#include "FuzzReply.h"

#include "net/ApiClient.h"
#include "net/Errors.h"
#include "net/Http.h"
#include "json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HttpReply reply = fuzzinput::reply(fuzzinput::split(data, size));

    try {
        const Json object = ApiClient::_parseResponse(reply);
        // What the screens do with a reply: its members as texts and as QML values, its items.
        for (auto it = object.begin(); it != object.end(); ++it)
            (void)json::text(object, it.key());
        (void)json::toVariant(object);
        for (const Json& item : ApiClient::itemsOf(object)) {
            (void)json::text(item, "id");
            (void)json::text(item, "nombre");
            (void)json::toVariant(item);
        }
    } catch (const SanviraError& e) {
        (void)e.text(); // an error reply or a body that is not JSON: what the screen shows
    }
    return 0;
}
