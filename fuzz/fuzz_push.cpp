// Arbitrary bytes as the user information of a tapped notification. Nothing may crash; a link is
// only found in custom.a.deeplink and only when it is an acceptable link.

#include "FuzzSupport.h"

#include "app/LinkPolicy.h"
#include "app/PushNotificationService.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace sheaf;
using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto message = PushMessage::decode(bytes);
    const auto link = PushNotificationService::deepLink(bytes);
    if (!message) {
        require(!link, "no link without a message");
        return 0;
    }
    require(bytes.size() <= PushMessage::maxPayloadBytes, "no message from an oversized payload");
    const auto text = message->deeplinkText();
    if (!text) {
        require(!link, "no link without deeplink text");
        return 0;
    }
    require(link.has_value() == LinkPolicy::standard().accept(*text).has_value(),
        "the link is exactly the acceptable deeplink text");
    return 0;
}
