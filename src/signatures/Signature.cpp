#include "signatures/Signature.h"

#include <QUuid>

namespace sheaf {

QString makeSignatureId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isSignatureId(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

} // namespace sheaf
