#pragma once
// Keeping the bytes of text the user did not edit.
//
// A text read in a character set and written again is written in the set's
// own codes: canonicalBytes(). Where a set has two codes for one character
// (the NEC and IBM duplicates of Shift-JIS, JIS X 0212 duplicates in
// EUC-JP) that is not the bytes that were read, and no decoding can tell the
// two codes apart without showing the wrong character. So the save puts the
// original bytes back, line by line, with restoreUntouched().
//
// Lines: a line ends after each LF; its text is its bytes without the LF
// and a CR just before it. No multi-byte code of these sets holds a CR or
// LF, so a line decodes on its own.
//
// Contract of restoreUntouched(original, edited, encoding), for every
// set and any byte strings:
// - restoreUntouched(o, canonicalBytes(o, set), set) == o.
// - Each line of `edited` whose text equals the canonical bytes of the text
//   of a line of `original` is written as that original line's text (lines
//   paired in order, as a line diff pairs them, so repeated equal lines
//   each keep their own bytes); its line end is the original's when both
//   have one (a file mixing CR LF and LF keeps each untouched line's own),
//   the edited one's otherwise. Every other line is written as in `edited`.
// - The result decodes to the same characters as `edited`, apart from those
//   line ends: decode(restored) == decode(edited) once every CR LF in both
//   is read as LF.
// Cost: linear in the lines kept at the start and the end; the lines between
// are paired by a line diff while that stays small (a few million line
// comparisons), else in order, each edited line with the next original line
// of the same text.
// Pure functions. Thread: any.
#include "TextEncoding.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The bytes `bytes` are written as once read: encode(decode(bytes)).
std::string canonicalBytes(std::string_view bytes, const TextEncoding& encoding);

// `edited` with the original bytes of its unedited lines put back.
std::string restoreUntouched(std::string_view original, std::string_view edited,
                             const TextEncoding& encoding);

} // namespace tarnwick
