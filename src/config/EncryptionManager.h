#pragma once

// Opens and seals configuration values: Base64 text of a ChaCha20-Poly1305 (IETF) sealed box in
// its combined form, a 12-byte nonce followed by the cipher text and its 16-byte tag, under a
// 256-bit key written as 64 hexadecimal characters. Header-only so that tools which seal values
// for a deployment need nothing but libsodium.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <sodium.h>

#include <array>
#include <optional>

namespace sheaf {

class EncryptionManager {
public:
    static constexpr std::size_t keyBytes = crypto_aead_chacha20poly1305_ietf_KEYBYTES;
    static constexpr std::size_t nonceBytes = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
    static constexpr std::size_t tagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;

    // A key held in memory; wiped when it goes away.
    class Key {
    public:
        Key() = default;
        Key(const Key& other)
            : m_bytes(other.m_bytes)
        { }
        Key& operator=(const Key& other)
        {
            m_bytes = other.m_bytes;
            return *this;
        }
        ~Key() { sodium_memzero(m_bytes.data(), m_bytes.size()); }
        const unsigned char* data() const { return m_bytes.data(); }
        unsigned char* data() { return m_bytes.data(); }

    private:
        std::array<unsigned char, keyBytes> m_bytes {};
    };

    // The key of exactly 64 hexadecimal digits, read two digits at a time; none for anything
    // else (other lengths, other characters, surrounding blanks).
    static std::optional<Key> keyFromHex(const QString& hex)
    {
        if (hex.size() != qsizetype(2 * keyBytes))
            return std::nullopt;
        Key key;
        for (std::size_t i = 0; i < keyBytes; ++i) {
            const int high = hexDigit(hex.at(qsizetype(2 * i)));
            const int low = hexDigit(hex.at(qsizetype(2 * i + 1)));
            if (high < 0 || low < 0)
                return std::nullopt;
            key.data()[i] = static_cast<unsigned char>(high * 16 + low);
        }
        return key;
    }

    // The UTF-8 text inside a sealed value; none when the Base64, the box, the key or the text
    // encoding is wrong.
    static std::optional<QString> open(const QString& sealedBase64, const QString& keyHex)
    {
        if (!ready())
            return std::nullopt;
        const std::optional<Key> key = keyFromHex(keyHex);
        if (!key)
            return std::nullopt;
        if (sealedBase64.isEmpty() || !isAscii(sealedBase64))
            return std::nullopt;
        const auto decoded
            = QByteArray::fromBase64Encoding(sealedBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        const QByteArray& box = *decoded;
        if (box.size() < qsizetype(nonceBytes + tagBytes))
            return std::nullopt;
        const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
        const auto* cipher = nonce + nonceBytes;
        const auto cipherLength = static_cast<unsigned long long>(box.size()) - nonceBytes;
        QByteArray plain(qsizetype(cipherLength - tagBytes), Qt::Uninitialized);
        unsigned long long plainLength = 0;
        if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plainLength,
                nullptr, cipher, cipherLength, nullptr, 0, nonce, key->data())
            != 0)
            return std::nullopt;
        plain.truncate(qsizetype(plainLength));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(plain);
        const bool valid = !decoder.hasError();
        sodium_memzero(plain.data(), std::size_t(plain.size()));
        if (!valid)
            return std::nullopt;
        return text;
    }

    // value sealed under the key with a fresh random nonce, as Base64; none for a bad key.
    static std::optional<QString> seal(const QString& value, const QString& keyHex)
    {
        if (!ready())
            return std::nullopt;
        const std::optional<Key> key = keyFromHex(keyHex);
        if (!key)
            return std::nullopt;
        const QByteArray plain = value.toUtf8();
        QByteArray box(qsizetype(nonceBytes) + plain.size() + qsizetype(tagBytes), Qt::Uninitialized);
        auto* nonce = reinterpret_cast<unsigned char*>(box.data());
        randombytes_buf(nonce, nonceBytes);
        unsigned long long cipherLength = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(nonce + nonceBytes, &cipherLength,
            reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<unsigned long long>(plain.size()),
            nullptr, 0, nullptr, nonce, key->data());
        box.truncate(qsizetype(nonceBytes + cipherLength));
        return QString::fromLatin1(box.toBase64());
    }

    // A fresh random key as 64 lower-case hexadecimal digits.
    static QString generateKeyHex()
    {
        if (!ready())
            return {};
        Key key;
        randombytes_buf(key.data(), keyBytes);
        QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(key.data()), keyBytes).toHex());
        return hex;
    }

private:
    static bool ready()
    {
        static const bool initialised = sodium_init() >= 0;
        return initialised;
    }
    static int hexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }
    static bool isAscii(const QString& text)
    {
        for (QChar c : text)
            if (c.unicode() > 0x7f)
                return false;
        return true;
    }
};

} // namespace sheaf
