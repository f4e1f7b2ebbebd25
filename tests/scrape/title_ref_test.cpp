// Film or series, told by the configured host an address is on.
#include "scrape/title_ref.h"

#include <gtest/gtest.h>

namespace pelizo {
namespace {

struct KindCase {
    const char* address;
    TitleKind kind;
};

class TitleKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(TitleKindTest, FollowsTheConfiguredHosts)
{
    const CatalogueHosts hosts{"movies.example.net:8080", "series.example.net", "so.example.net"};
    EXPECT_EQ(titleKindOf(GetParam().address, hosts), GetParam().kind) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, TitleKindTest,
                         ::testing::Values(KindCase{"http://movies.example.net:8080/dy/12.html", TitleKind::Film},
                                           KindCase{"http://series.example.net/tv/3.html", TitleKind::Series},
                                           KindCase{"http://series.example.net", TitleKind::Series},
                                           KindCase{"http://series.example.net?id=3", TitleKind::Series},
                                           // A host that merely begins with a configured one is another host.
                                           KindCase{"http://series.example.net.evil/tv/3.html", TitleKind::Unknown},
                                           KindCase{"http://movies.example.net/dy/12.html",
                                                    TitleKind::Unknown}, // other port
                                           KindCase{"https://series.example.net/tv/3.html", TitleKind::Unknown},
                                           KindCase{"http://so.example.net/tv/3.html", TitleKind::Unknown},
                                           KindCase{"", TitleKind::Unknown}));

TEST(TitleKind, TheCatalogueHostsAgreeWithTheirFirstLetters)
{
    // The catalogue's own hosts begin with "d" and "t": an address on either
    // is told apart as by its first eight characters.
    const CatalogueHosts hosts{"dianying.localhost:18080", "tv.localhost:18080", "so.localhost:18080"};
    EXPECT_EQ(titleKindOf("http://dianying.localhost:18080/dy/1.html", hosts), TitleKind::Film);
    EXPECT_EQ(titleKindOf("http://tv.localhost:18080/tv/1.html", hosts), TitleKind::Series);
    const TitleRef ref = titleRef("http://tv.localhost:18080/tv/1.html", "t", "p", hosts);
    EXPECT_EQ(ref.kind, TitleKind::Series);
    EXPECT_EQ(ref.title, "t");
}

TEST(TitleKind, NoHostConfiguredMatchesNothing)
{
    EXPECT_EQ(titleKindOf("http:///x", CatalogueHosts{}), TitleKind::Unknown);
}

} // namespace
} // namespace pelizo
