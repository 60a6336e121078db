#include "lumen/VidOvide/contours/VecTools.h"

#include <cmath>
#include <numbers>

#include "platform/Marrow/Exception.h"

namespace VecTables {
uint8_t length[kSize][kSize];
uint8_t angle[kSize][kSize];
int16_t cosine[kCosCount];
}  // namespace VecTables

namespace {

// Fills the tables before any other static initializer of the module can ask for them.
struct CTableBuilder {
    CTableBuilder() {
        using namespace VecTables;
        for (int a = 0; a < kSize; ++a)
            for (int b = 0; b < kSize; ++b) {
                length[a][b] = uint8_t(std::lround(std::sqrt(double(a * a + b * b))));
                angle[a][b] = uint8_t(std::lround(std::atan2(double(b), double(a)) * 180.0 / std::numbers::pi));
            }
        for (int i = 0; i < kCosCount; ++i)
            cosine[i] = int16_t(std::lround(1024.0 * std::cos((i + kCosFirst) * std::numbers::pi / 180.0)));
    }
};
__attribute__((init_priority(101))) const CTableBuilder g_tableBuilder;

}  // namespace

void RaiseZeroVectorAngle() { Mrw::GenerateInternalError("VidOvide/VecTools", 141); }

CImageLine::CImageLine(CImagePoint p, CImagePoint q) : point(p) {
    InterpreterCheck(!(p == q));
    angle = GetVectorAngle(p, q);
}
