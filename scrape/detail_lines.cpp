/*
 * Extracts labelled pieces of a detail page's introduction block by plain text slicing. Labels
 * pass through _gbk so they match the page's encoded bytes.
 */
#include "scrape/detail_lines.h"

#include "text/gbk_literal.h"
#include "text/regex_object.h"
#include "text/text.h"

namespace pelizo {

std::string_view introductionBlock(std::string_view page)
{
    return textBetweenView(page, u8"<!-- 介绍 -->"_gbk, u8"<!-- 介绍 -->"_gbk);
}

std::string_view labelledLine(std::string_view block, std::string_view label)
{
    // Pairing the label with its closing "</em>" starts the slice right after the label's tag and
    // ends it at that list item's close.
    return textBetweenView(block, std::string(label) + "</em>", "</li>");
}

std::string firstLinkText(std::string_view block, std::string_view label)
{
    return textBetween(labelledLine(block, label), ">", "</a>");
}

std::string castNames(std::string_view block, int dropLast, bool& cut)
{
    RegexObject regex;
    regex.create(">(.*?)</a>", labelledLine(block, u8"主演："_gbk));
    cut = regex.walkCut();
    std::string cast;
    // Matches count from 1. With five links and dropLast 2, n runs from 1 to 3; if dropLast is at
    // least the match count, the loop never runs and the result is empty.
    for (int n = 1; n <= regex.matchCount() - dropLast; ++n) {
        cast += regex.subMatchText(n, 1);
        cast += u8"、"_gbk;
    }
    return cast;
}

} // namespace pelizo
