#include "lumen/VidOvide/classifiers/OmnifontDifBody.h"

#include <cstdio>

#include "platform/Marrow/Archive.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/File.h"

int64_t CDiffPatternBody::LinearScore(const uint8_t* features) const noexcept {
    int64_t s = bias;
    for (int k = 0; k < kFeatures; ++k) s += int32_t(b[k]) * int32_t(features[k]);
    return s;
}

void CDiffPatternBody::Read(Mrw::CArchive& archive) {
    bias = archive.ReadInt<int16_t>();
    divisor = archive.ReadInt<int16_t>();
    a1 = archive.ReadInt<int16_t>();
    a2 = archive.ReadInt<int16_t>();
    inactive = archive.ReadInt<uint8_t>();
    archive.Read(b, sizeof b);
    // Checked here rather than mid-page: an applied pattern divides by it.
    archive.Check(!IsApplied() || divisor >= 1);
}

void CDiffPatternBody::Write(Mrw::CArchive& archive) const {
    archive.WriteInt<int16_t>(bias);
    archive.WriteInt<int16_t>(divisor);
    archive.WriteInt<int16_t>(a1);
    archive.WriteInt<int16_t>(a2);
    archive.WriteInt<uint8_t>(inactive);
    archive.Write(b, sizeof b);
}

int ReadDescriptorCount(Mrw::CArchive& archive) {
    const int16_t n = archive.ReadInt<int16_t>();
    archive.Check(n >= 0);
    archive.CheckCount(uint64_t(n), sizeof(CFeatureDescriptor));
    return n;
}

CFeatureDescriptor ReadDescriptor(Mrw::CArchive& archive) {
    CFeatureDescriptor d;
    d.Left = archive.ReadInt<uint8_t>();
    d.Top = archive.ReadInt<uint8_t>();
    d.Right = archive.ReadInt<uint8_t>();
    d.Bottom = archive.ReadInt<uint8_t>();
    d.Weight = archive.ReadInt<int16_t>();
    d.Kind = archive.ReadInt<int8_t>();
    d.Unused7 = archive.ReadInt<uint8_t>();
    d.Parameter1 = archive.ReadInt<int16_t>();
    d.Parameter2 = archive.ReadInt<int16_t>();
    d.Default = archive.ReadInt<uint8_t>();
    d.Unused13 = archive.ReadInt<uint8_t>();
    archive.Check(d.Kind >= 0 && d.Kind <= 10);
    if (d.Kind >= 1 && d.Kind <= 9) archive.Check(d.Direction() >= 0 && d.Direction() <= 3);
    return d;
}

void WriteDescriptor(Mrw::CArchive& archive, const CFeatureDescriptor& d) {
    archive.WriteInt<uint8_t>(d.Left);
    archive.WriteInt<uint8_t>(d.Top);
    archive.WriteInt<uint8_t>(d.Right);
    archive.WriteInt<uint8_t>(d.Bottom);
    archive.WriteInt<int16_t>(d.Weight);
    archive.WriteInt<int8_t>(d.Kind);
    archive.WriteInt<uint8_t>(d.Unused7);
    archive.WriteInt<int16_t>(d.Parameter1);
    archive.WriteInt<int16_t>(d.Parameter2);
    archive.WriteInt<uint8_t>(d.Default);
    archive.WriteInt<uint8_t>(d.Unused13);
}

int64_t DescriptorScore(const CFeatureDescriptor* descriptors, int count, const CGraphicImage& image,
                        IDescriptorPatternRating* rating, int option) {
    CNoPatternRating none;
    int64_t s = 0;
    for (int i = 0; i < count; ++i) {
        const CFeatureDescriptor& d = descriptors[i];
        s += int64_t(CalculateDescriptorFeature(d, image, rating ? rating : &none, option)) * d.Weight;
    }
    return s;
}

void WriteArchiveFile(const Mrw::CUnicodeString& fileName, const std::function<void(Mrw::CArchive&)>& write) {
    Mrw::CUnicodeString temporary = fileName;
    temporary += u".tmp";
    {
        Mrw::CFile file(temporary, Mrw::CFile::openWrite | Mrw::CFile::shareExclusive | Mrw::CFile::openCreate |
                                       Mrw::CFile::openNoInherit);
        Mrw::CArchive archive(file, Mrw::CArchive::store, 4096);
        write(archive);
        archive.Close();
        file.Flush();
        file.Close();
    }
    if (std::rename(temporary.ToUtf8().c_str(), fileName.ToUtf8().c_str()) != 0) Mrw::GenerateCheckLastError();
}
