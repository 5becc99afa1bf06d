#include "CaretStatus.h"

namespace tarnwick {

std::string caretStatusText(size_t selectionLength, size_t column, size_t line) {
    if (selectionLength != 0)
        return "範囲選択中....";
    return std::to_string(column) + "桁 " + std::to_string(line) + "行";
}

} // namespace tarnwick
