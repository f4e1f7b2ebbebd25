/*
 * Defines the C routines the skin engine calls on its host so that each one logs its call into one
 * process-wide HostRecord. Every routine answers 1 except Commit, which answers the record's
 * commitResult.
 */
#include "host_recorder.h"

#include "skin/engine/skinhost.h"

namespace pelizo::testing {

HostRecord& hostRecord()
{
    static HostRecord record;
    return record;
}

} // namespace pelizo::testing

using pelizo::testing::hostRecord;

extern "C" {

unsigned SkinHost_Begin()
{
    ++hostRecord().begins;
    return 1;
}

unsigned SkinHost_SetColour(unsigned role, unsigned rgb)
{
    hostRecord().colours.emplace_back(role, rgb);
    return 1;
}

unsigned SkinHost_AppendStyle(const char* text, unsigned length)
{
    // Style text is appended rather than replaced, so a style handed over in several pieces ends
    // up whole in the record.
    hostRecord().style.append(text, length);
    return 1;
}

unsigned SkinHost_Commit()
{
    ++hostRecord().commits;
    return hostRecord().commitResult;
}

} // extern "C"
