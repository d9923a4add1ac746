#include "passwords/Passwords.h"

#include "passwords/Base64.h"
#include "platform/TextRules.h"
#include "platform/Windows1252.h"

#include <string.h> // explicit_bzero
#include <utility>

QByteArray passwordBytes(QStringView text)
{
    if (std::optional<QByteArray> bytes = Windows1252::encode(text))
        return std::move(*bytes);
    return text.toUtf8();
}

Sha1::Digest Sha1OfString(QByteArrayView bytes)
{
    Sha1 sha1;
    sha1.update(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::size_t(bytes.size()));
    return sha1.finish();
}

QString PasswordDigest(const QString& text)
{
    if (text.isEmpty())
        return QString();

    // Trimmed as a view: no further copy of the password on the heap.
    const QStringView trimmed = trimmedControls(text);

    // A text of nothing but blanks still gets the digest of zero bytes, not an
    // empty one: an empty digest means "no password".
    QByteArray bytes = passwordBytes(trimmed);
    const Sha1::Digest digest = Sha1OfString(bytes);
    // Best effort: the caller's QString and whatever the allocator kept are
    // out of reach, but the plain password bytes made here need not outlive
    // the hash. The array is unshared, so data() wipes it in place.
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), std::size_t(bytes.size()));

    return QString::fromLatin1(Base64Encode(QByteArrayView(digest.data(), digest.size())));
}
