#include "scrape/detail_lines.h"

#include "text/regex_object.h"
#include "text/text.h"

namespace pelizo {

std::string_view introductionBlock(std::string_view page)
{
    return textBetweenView(page, "<!-- 介绍 -->", "<!-- 介绍 -->");
}

std::string_view labelledLine(std::string_view block, const std::string& label)
{
    return textBetweenView(block, label + "</em>", "</li>");
}

std::string firstLinkText(std::string_view block, const std::string& label)
{
    return textBetween(labelledLine(block, label), ">", "</a>");
}

std::string castNames(std::string_view block, int dropLast, bool& cut)
{
    RegexObject regex;
    regex.create(">(.*?)</a>", labelledLine(block, "主演："));
    cut = regex.walkCut();
    std::string cast;
    for (int n = 1; n <= regex.matchCount() - dropLast; ++n)
        cast += regex.subMatchText(n, 1) + "、";
    return cast;
}

} // namespace pelizo
