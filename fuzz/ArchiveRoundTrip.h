// Reading a pattern base from fuzz bytes and storing it back, for targets whose bases load from
// and write to an archive with LoadFrom(archive, filter) and WriteTo(archive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Marrow/Archive.h"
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

}  // namespace fuzzing
