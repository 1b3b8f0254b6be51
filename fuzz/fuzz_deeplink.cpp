// Arbitrary bytes as a link handed to Sheaf (command line, local socket) and as a message from a
// later launch. Nothing may crash; an accepted link is a "sheaf:" link or an https link to the
// application's domains, and it always leads to one of the three destinations.

#include "FuzzSupport.h"

#include "app/DeepLinkManager.h"
#include "app/LaunchRequest.h"
#include "app/LinkPolicy.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace sheaf;
using fuzzsupport::require;

namespace {


void checkLink(const QUrl& url, const LinkPolicy& policy)
{
    require(policy.accepts(url), "an accepted link passes the policy again");
    const QString scheme = url.scheme().toLower();
    require(scheme == QLatin1String("sheaf") || scheme == QLatin1String("https"), "only sheaf: and https: links");
    static DeepLinkManager manager;
    const Destination destination = manager.destination(url);
    require(destination == Destination::home || destination == Destination::importFile
            || destination == Destination::importPhoto,
        "a link leads to a destination");
    const QString component = linkLastPathComponent(url);
    if (destination != Destination::home)
        require(component == rawValue(destination), "a destination other than home is named by the path");
    require(!component.contains(u'/') || component == QLatin1String("/"), "a path component holds no slash");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const LinkPolicy& policy = LinkPolicy::standard();

    if (const auto link = policy.accept(QString::fromUtf8(bytes)))
        checkLink(*link, policy);

    if (const auto request = LaunchRequest::decode(bytes, policy)) {
        require(request->links.size() <= LaunchRequest::maxLinks, "at most maxLinks links");
        for (const QUrl& link : request->links)
            checkLink(link, policy);
        // What travels is the encoded form; it must survive a second hand-over unchanged.
        const auto again = LaunchRequest::decode(request->encode(), policy);
        require(again && again->links.size() == request->links.size(), "a decoded request keeps its links");
        for (qsizetype i = 0; i < request->links.size(); ++i)
            require(again->links[i].toString(QUrl::FullyEncoded) == request->links[i].toString(QUrl::FullyEncoded),
                "a decoded request encodes to the same links");
    }
    return 0;
}
