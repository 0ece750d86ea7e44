#pragma once

#include "store/FieldLabels.h"

#include <string>

// The caption a field is shown under: its label, or the default once it was emptied.
inline std::string ShownLabel(const CFieldLabels& labels, int label) {
    const std::string& text = labels.Get(label);
    return text.empty() ? std::string(CFieldLabels::Default(label)) : text;
}
