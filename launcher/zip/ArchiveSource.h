#pragma once

#include <zip.h>

#include <QString>

// The archive file as libzip reads it, through blocks kept in memory. libzip reads each entry
// with a seek and a few small reads of its own (local header, then data), so a package of many
// small files cost several system calls per entry; here a seek is a number and the reads of
// neighbouring entries come from a block already read. Large reads go straight to the caller.
namespace ArchiveSource {

// A source over the file at path, or nullptr with error set (the file cannot be opened or is
// not a regular file). The source is handed to zip_open_from_source, which then owns it.
zip_source_t* open(const QString& path, zip_error_t* error);

}  // namespace ArchiveSource
