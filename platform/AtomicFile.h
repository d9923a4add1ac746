#pragma once

#include "platform/FileIdentity.h"
#include "platform/OrvaError.h"

#include <QByteArray>
#include <QString>

// Thrown by AtomicFile::writeIfUnchanged when the file changed between the
// caller's look at it and the rename; nothing was written.
class FileChangedError : public OrvaError {
public:
    explicit FileChangedError(const QString& path);
};

namespace AtomicFile {

// Replaces the file's contents all at once: the bytes are written and flushed
// to a hidden temporary file in the file's directory, which is then renamed
// over it. No handle stays open on the target (a share refuses the rename
// otherwise), and the file is never written in place: a directory that
// allows no new files makes the save fail with a message that says so. A
// file that does not allow writing is not replaced either.
// The new file keeps the old one's mode, its group where the user may set
// it, its POSIX ACL and its user extended attributes; its owner becomes the
// user who saves. Throws OrvaError "Cannot write the <what> <path>: <reason>";
// on failure the old file is unchanged and no temporary file is left behind.
//
// This form trusts the path: a symbolic link is followed and the file it
// leads to is replaced (the program's own settings file).
void write(const QString& path, const QByteArray& bytes, const QString& what);

// The same for files in directories that others can write to. expected is
// the identity the path had when the file was read (a default FileIdentity
// for a file that did not exist): the save goes through a symbolic link only
// when the path was that same link to that same file then; a path that has
// become a link, stopped being one or leads elsewhere is reported and
// nothing is written. Through a link, the file it leads to is replaced in
// its own directory, never the link. Returns the identity of the file as
// written, to be expected by the next save.
FileIdentity write(const QString& path, const QByteArray& bytes, const QString& what,
                   const FileIdentity& expected);

// The same, for a file others may change at any time: just before the
// rename the file there must still be the one expected (same file, size and
// modification time; or still none), or nothing is written and
// FileChangedError is thrown, so that the caller can take the other change
// in first.
FileIdentity writeIfUnchanged(const QString& path, const QByteArray& bytes, const QString& what,
                              const FileIdentity& expected);


} // namespace AtomicFile
