// Reading a pattern base from fuzz bytes and storing it back, for targets whose bases load from
// and write to an archive with LoadFrom(archive, filter) and WriteTo(archive); the bytes an
// archive stores; and which errors refuse bad bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/MemoryFile.h"

namespace fuzzing {

template <class Base>
std::vector<uint8_t> Stored(const Base& base) {
    std::vector<uint8_t> out;
    Mrw::CMemoryFile file(out);
    Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
    base.WriteTo(archive);
    archive.Close();
    return out;
}

template <class Base>
void Load(Base& base, const uint8_t* data, size_t size) {
    Mrw::CMemoryFile file(data, size);
    Mrw::CArchive archive(file, Mrw::CArchive::load, 4096);
    base.LoadFrom(archive, nullptr);
}

// The bytes of an archive of their own after write(archive) and the archive's close.
template <class Write>
std::vector<uint8_t> StoredBy(Write write) {
    Mrw::CMemoryFile file;
    {
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        write(archive);
        archive.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

// Whether e is how a reader refuses bad bytes: a bad archive or an unknown version.
inline bool Refused(const Mrw::CErrorException& e) {
    return e.Id() == u"ERR_BAD_ARCHIVE" || e.Id() == u"ERR_BAD_ARCHIVE_VERSION";
}

}  // namespace fuzzing
