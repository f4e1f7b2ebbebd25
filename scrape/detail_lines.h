// Pieces shared by the film and series detail scrapers.
#pragma once

#include <string>
#include <string_view>

namespace pelizo {

// The introduction block: between the first two "<!-- 介绍 -->" comments
// (a view into the page).
std::string_view introductionBlock(std::string_view page);

// The text of a labelled line of the block: from "label</em>" to "</li>".
std::string_view labelledLine(std::string_view block, std::string_view label);

// The first link text of a labelled line.
std::string firstLinkText(std::string_view block, std::string_view label);

// The cast names of the block, each followed by "、"; the last `dropLast`
// links of the line are left out. `cut` is set when the pattern's walk over
// the line was cut short (a hostile page).
std::string castNames(std::string_view block, int dropLast, bool& cut);

} // namespace pelizo
