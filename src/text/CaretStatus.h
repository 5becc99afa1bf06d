#pragma once
// The status bar text for the caret: "範囲選択中...." while a range is
// selected, otherwise "<column>桁 <line>行" (both 1-based; the column counts
// bytes of the caret's line before the caret, plus one). UTF-8.
// Pure function; any thread.
#include <cstddef>
#include <string>

namespace tarnwick {

std::string caretStatusText(size_t selectionLength, size_t column, size_t line);

} // namespace tarnwick
