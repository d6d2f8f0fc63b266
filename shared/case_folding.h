#pragma once

#include <string>
#include <string_view>

// Unicode's full case folding (CaseFolding.txt, statuses C and F): the form in which two texts
// that differ in letter case only are the same text, and texts that differ otherwise stay apart
// ("İ" folds to "i̇", never to "i"; a final "ς" and "Σ" both fold to "σ"; "ß" folds to "ss").
// Plain functions; any thread.
namespace case_folding {

// The folded code points of UTF-8 text; a byte that starts no well-formed character stands for
// itself, so any text is read to its end.
std::u32string Folded(std::string_view text);

}  // namespace case_folding
