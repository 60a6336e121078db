#include "lumen/Context/Models/HeuristicTranslationsFilter.h"

namespace Models {

void FilterHeuristicTranslations(LineFrag::CContextVariant&) {}

}  // namespace Models
