#pragma once

#include <QByteArray>

// Base64 as the flipchart format has always written it: one three-byte group
// buffer serves the whole run, so a final short group is completed with the
// bytes the previous group left there, not with zeros. Existing password
// digests and keys depend on this.
QByteArray Base64Encode(QByteArrayView bytes);
