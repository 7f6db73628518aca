#pragma once
// The Unicode Grapheme_Extend property: combining marks and the other characters that extend
// the character before them. Messages escape them so that a quoted text shows what was sent.
namespace mrv {

bool is_grapheme_extend(char32_t code_point);

}  // namespace mrv
