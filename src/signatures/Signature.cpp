/*
 * Makes random upper-case UUID signature ids and checks text by the store's signature file-name
 * rule.
 */
#include "signatures/Signature.h"

#include "store/PDFFileManager.h"

#include <QUuid>

namespace sheaf {

QString makeSignatureId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool isSignatureId(const QString& text)
{
    return isSignatureFileName(text);
}

} // namespace sheaf
