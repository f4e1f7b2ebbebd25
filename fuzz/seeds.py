#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/ and the dictionaries.

The demo site's pages in the corpora come from the demo site itself (see
fuzz/README.md); everything else is written here, in the input layouts of
the targets (fuzz/input_reader.h), so that the seeds can be regenerated and
extended. Texts are code page 936 unless a target reads UTF-8. The images of
corpus/module_loader/ come from pe_seeds.py.

usage: python3 fuzz/seeds.py   (from the repository root or fuzz/)
"""
import os
import struct
import zlib

import pe_seeds

HERE = os.path.dirname(os.path.abspath(__file__))


def gbk(text):
    return text.encode("gb18030")


def piece(data):
    assert len(data) < 256
    return bytes([len(data)]) + data


def long_piece(data):
    return struct.pack("<H", len(data)) + data


def i16(n):
    return struct.pack("<h", n)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# -- marker helpers: op, flag, n1, n2, marker1, marker2, text ----------------
TEXT_OPS = {"findText": 0, "findTextBackwards": 1, "midText": 2, "trimBlanks": 3, "replaceText": 4,
            "textBetween": 5, "textBetweenAnyCase": 6, "textBetweenLast": 7, "textBetweenAll": 8,
            "replaceEach": 9}


def text_seed(op, n1, n2, m1, m2, text, flag=0):
    return bytes([TEXT_OPS[op], flag]) + i16(n1) + i16(n2) + piece(m1) + piece(m2) + text


def text_seeds():
    brackets = b"(1)(2)(3)"
    write("text", "between-last", text_seed("textBetweenLast", 0, 0, b")", b"(", brackets))
    write("text", "between-last-unclosed", text_seed("textBetweenLast", 0, 0, b")", b"(", b"(1)(2)3)"))
    # Negative and out-of-range skip counts and starts: empty text, -1.
    for n in (-1, -2, 9, 10, 300):
        write("text", "between-last-skip%d" % n, text_seed("textBetweenLast", n, 0, b")", b"(", brackets))
        write("text", "backwards-start%d" % n, text_seed("findTextBackwards", n, 0, b"(", b"", brackets))
    write("text", "find-second-byte", text_seed("findText", 1, 0, gbk("和"), b"", gbk("咊和") + b"\xba"))
    write("text", "find-ignore-case", text_seed("findText", 1, 0, b"HREF", b"", b"<a href=\"x\">", 1))
    write("text", "mid-past-end", text_seed("midText", 5, 100, b"", b"", b"abc"))
    write("text", "trim-double-byte-blank", text_seed("trimBlanks", 0, 0, b"", b"", b"\xa1\xa1 x \xa1\xa1\xa1"))
    write("text", "replace-count", text_seed("replaceText", 2, 1, b"a", b"bb", b"aaaa"))
    write("text", "between", text_seed("textBetween", 1, 0, gbk("<!-- 介绍 -->"), gbk("<!-- 介绍 -->"),
                                       gbk("x<!-- 介绍 -->块<!-- 介绍 -->y")))
    write("text", "between-any-case", text_seed("textBetweenAnyCase", 1, 0, b"[\\", b"/]", b"v[\\4.9/]"))
    write("text", "between-all", text_seed("textBetweenAll", 1, 30, b"[[[]]]", b"<>",
                                           b"[[[a]]][[[ b ]]][[[]]][[[c]]]"))
    write("text", "between-all-empty-markers", text_seed("textBetweenAll", 1, 0, b"", b"", b"abc"))
    write("text", "replace-each", text_seed("replaceEach", -1, 1, b"&nbsp;", b" ", gbk("更新至&nbsp;第 12\r\n集")))
    # Kept as found by an earlier outside run (its own layout): a negative
    # skip count for textBetweenLast and findTextBackwards.
    write("text", "regression-outside-run",
          bytes.fromhex("05 51 00 02 09 f7 28 31 29 28 32 8a 90 29 01 29 01 28"))


# -- RegexObject: flags, pattern, replacement, subject -----------------------
SCRAPER_PATTERNS = [
    rb'>(.*?)</a>',
    rb'href="(.*?)".*?src=".*?>(.*?)<',
    rb'data-src="(.*?)"[\s\S]*?href="(.*?)".*?title="(.*?)"',
    rb'<img src=.*?data-src="(.*?)".*?title="(.*?)"[\s\S]*?<h2><a href="(.*?)".*?',
    rb'[^\x20-\x7f]',
    rb'src=".*?">([\s\S]*?)</a>',
]


def regex_seeds(pages):
    subjects = [pages["listing_film.html"][:2000], pages["film.html"], pages["search.html"][:2000], gbk("a中 b\t文~\x7f")]
    for n, pattern in enumerate(SCRAPER_PATTERNS):
        write("regex", "scraper-%d" % n, bytes([0]) + piece(pattern) + piece(b"[$1|$2]") + subjects[n % len(subjects)])
    write("regex", "replace-dollar-forms", bytes([0]) + piece(b"(b)(c)?") + piece(b"$$$&$`$'$1$2$99") + b"abcabd")
    write("regex", "bad-pattern", bytes([0]) + piece(b"(a") + piece(b"") + b"aaa")
    write("regex", "empty-matches", bytes([4]) + piece(b"x*") + piece(b"-") + gbk("中x文"))
    write("regex", "case-sensitive", bytes([1]) + piece(b"A.") + piece(b"") + b"aAbA\n")
    write("regex", "quote-marker", bytes([8]) + piece(b"#x#") + piece(b"") + b'"x"')
    write("regex", "invalid-gbk", bytes([0]) + piece(b".") + piece(b"") + b"\x81\xff\x80a\xfe")


def regex_dictionary():
    tokens = list(SCRAPER_PATTERNS)
    tokens += [rb"(.*?)", rb"[\s\S]*?", rb".*?", rb'href="', rb'title="', rb'data-src="', rb"</a>", rb"<h2>",
               rb"(?:", rb"(?=", rb"(?<=", rb"\b", rb"\d+", rb"[^", rb"{2,}", rb"$1", rb"$&", rb"$`", rb"$'",
               rb"$$", rb"\x20", rb"\\"]
    with open(os.path.join(HERE, "regex.dict"), "w", encoding="ascii") as f:
        f.write("# The scrapers' own patterns and their pieces.\n")
        for t in tokens:
            f.write('"%s"\n' % "".join("\\x%02x" % b if b < 0x20 or b > 0x7e or b in b'"\\' else chr(b) for b in t))


# -- code pages: op, from, to, start, bytes ---------------------------------
def codepage_seeds():
    write("codepage", "utf8-to-gbk", bytes([0]) + piece(b"") + piece(b"") + i16(0) + "全网影视".encode())
    write("codepage", "gbk-to-utf8", bytes([1]) + piece(b"") + piece(b"") + i16(0) + gbk("全网影视") + b"\x81")
    write("codepage", "unknown-charset", bytes([2]) + piece(b"x-no-such-set") + piece(b"GBK") + i16(0) + b"abc")
    write("codepage", "utf16-odd", bytes([2]) + piece(b"UTF-16LE") + piece(b"GBK") + i16(0) + b"a\x00b")
    write("codepage", "bom-and-start", bytes([3]) + piece(b"UTF-8") + piece(b"UTF-8") + i16(4) + b"\xef\xbb\xbfab")
    write("codepage", "start-negative", bytes([3]) + piece(b"") + piece(b"") + i16(-1) + b"ab")
    write("codepage", "invalid-utf8", bytes([4]) + piece(b"") + piece(b"") + i16(0) + b"\xc3\x28\xe2\x82\xf0\x9f")


def codepage_dictionary():
    names = ["UTF-8", "utf-8", "GBK", "gbk", "CP936", "GB2312", "GB18030", "BIG5", "ISO-8859-1", "UTF-16LE",
             "UTF-16", "UTF-32", "ASCII", "WINDOWS-1252", "x-no-such-set", "//TRANSLIT", "//IGNORE"]
    with open(os.path.join(HERE, "codepage.dict"), "w", encoding="ascii") as f:
        f.write("# Charset names seen in pages and headers, and iconv suffixes.\n")
        for n in names:
            f.write('"%s"\n' % n)


# -- headers: op, first (16-bit length), second ------------------------------
def headers_seeds():
    write("headers", "merge-cookies", bytes([0]) + long_piece(b"a=1; b=2; c=3") + b"b=9; c=deleted; d=4")
    write("headers", "merge-cookies-blanks", bytes([0]) + long_piece(b" a = 1 ;;b") + b" =; ;a=")
    write("headers", "header-lines", bytes([1]) + long_piece(b"Accept: */*\r\nX-A: 1\r\n") + b"x-a:\r\nX-B: 2\r\n\r\n")
    write("headers", "status-line-short", bytes([2]) + long_piece(b"HTTP/OK") + b"\r\n")
    write("headers", "status-line", bytes([2]) + long_piece(b"HTTP/1.1 404 Not Found\r\n") + b"Location: /x\r\n")
    write("headers", "address", bytes([3]) + long_piece(b"") + gbk("http://a.b.example:8080/中 文?x=%41"))
    write("headers", "address-odd", bytes([3]) + long_piece(b"") + b"http://:/@@::99999999999")


# -- raw responses (HttpAccess, InetAccess) ----------------------------------
def responses(pages):
    page = pages["film.html"]
    ok = b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\nContent-Length: %d\r\n\r\n" % len(page) + page
    return {
        "ok-gbk": ok,
        "utf8-label": b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + "全网".encode(),
        "invalid-utf8-label": b"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n\xff\xfe\xc3(",
        "unknown-charset": b"HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=x-nope\r\n\r\nabc",
        "meta-charset": b"HTTP/1.1 200 OK\r\n\r\n<meta charset=\"utf-8\">" + "中".encode(),
        "cookies": b"HTTP/1.1 200 OK\r\nSet-Cookie: a=2; path=/\r\nSet-Cookie: b=deleted\r\nSet-Cookie: c=3\r\n"
                   b"Content-Length: 2\r\n\r\nok",
        "redirect": b"HTTP/1.1 302 Found\r\nLocation: http://elsewhere.example/next\r\nContent-Length: 0\r\n\r\n",
        "redirect-scheme": b"HTTP/1.1 301 Moved\r\nLocation: file:///etc/passwd\r\n\r\n",
        "chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
        "chunked-invalid": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n",
        "length-too-long": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
        "nul-bytes": b"HTTP/1.1 200 OK\r\nX-A: a\x00b\r\n\r\nab\x00cd",
        "status-line-short": b"HTTP/OK\r\n\r\n",
        "half-status-line": b"HTTP/1.",
        "headers-unended": b"HTTP/1.1 200 OK\r\nX-A: 1\r\n",
        "continue-then-ok": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx",
        "not-found": b"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop",
        "empty": b"",
    }


def config_seeds(pages):
    write("remote_config", "demo", pages["config.txt"])
    write("remote_config", "no-interfaces", "最新版本：[\\4.9/]\r\n更新内容：{a}".encode())
    write("remote_config", "bom-and-blanks", "\ufeff[[[ http://a/ ]]][[[]]][[[x]]]]][\\ /]{".encode())
    write("remote_config", "invalid-utf8", b"[[[\xff\xfe]]][\\\xc3/]{\xe4}")


def scraper_seeds(pages):
    write("listing", "demo-films", pages["listing_film.html"])
    write("listing", "demo-series-last", pages["listing_series_last.html"])
    entry = gbk('<li><a href="//d/m/1.html"><img src="//i/b.gif" data-src="//i/p/1.jpg" /></a>\r\n'
                '<p><a href="//d/m/1.html" target="_blank" title="影片1">影片1</a></p></li>\r\n')
    write("listing", "one-list-comment", gbk("<!-- 列表 -->") + entry + b"<div class=\"v_page\"><a class='cur' >3</a></div>")
    write("listing", "capitals", gbk("<!-- 列表 -->") + b'<LI><IMG SRC="x" DATA-SRC="//i/99.jpg">\r\n'
          b'<A HREF="//d/99.html" TITLE="T">x</A></LI>' + gbk("<!-- 列表 -->"))
    write("listing", "two-lines", gbk("<!-- 列表 -->") + b'<img data-src="//p"><a href="//d"\r\n title="t">'
          + b"<div class=\"v_page\"><a class='cur' >1</a></div>" + gbk("<!-- 列表 -->"))
    write("listing", "next-page-pager", gbk("<!-- 列表 -->") + entry + b"<div class=\"v_page\">"
          + gbk("<a href='/2' target='_self'  >37</a><a href='/2' target='_self'  >下一页</a></div>") + gbk("<!-- 列表 -->"))

    write("search", "demo-hits", pages["search.html"])
    write("search", "demo-no-hit", pages["search_empty.html"])
    write("search", "capitals", gbk("<!-- 搜索结果 start-->") + b'<LI><IMG SRC="x" DATA-SRC="//i/3.jpg" TITLE="T">\r\n'
          b'<H2><A HREF="http://d/3">x</A><SPAN CLASS="sStyle">' + gbk("电影</SPAN></H2><!--第1个广告 start-->"))
    write("search", "marker-without-blank", gbk("<!--搜索结果 start--><li><!--第1个广告 start-->"))

    write("film", "demo", pages["film.html"])
    write("film", "block-once", gbk("<!-- 介绍 --><h1>x</h1>"))
    write("film", "capitals-play-block", gbk("<!-- 播放 -->") + b'<a href="http://y/p.html?x=1"><IMG SRC="//i/y.png">'
          + gbk("乙视频</a><!-- 播放 -->"))

    write("series", "demo", pages["series.html"])
    begin = gbk("<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） begin-->")
    end = gbk("<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） end-->")
    tabs = gbk("<!-- 播放源标签 --><a href=\"javascript:;\"><img src=\"//i/icon.png\">\r\n甲视频 </a>"
               "<a href=\"javascript:;\"><img src=\"//i/icon.png\">yi</a><!-- 播放源标签 -->")
    write("series", "blocks-and-tabs", gbk("<!-- 介绍 -->") + tabs + begin
          + b'<a href="http://jia/p/1-2.html?from=x">2</a><A HREF="http://jia/p/1-1.html">1</A>' + end
          + begin + b'<a href="http://yi/p/1.html' + end + gbk("<!-- 介绍 -->"))
    write("series", "episode-count-line-feed", gbk("<!-- 介绍 --><em class=\"emNum\">更新至&nbsp;第 12\n集</em><!-- 介绍 -->"))


def scraper_dictionary():
    markers = ["<!-- 介绍 -->", "<!-- 播放 -->", "<!-- 列表 -->", "<!-- 播放源标签 -->", "<!-- 搜索结果 start-->",
               "<!--第1个广告 start-->", "<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） begin-->",
               "<!-- 集数（show=1的时候显示完整列表，show=2时显示更多按钮） end-->", "<div class=\"v_page\">",
               "</a></div>", "下一页", "</a><a", "target='_self'  >", "class='cur' >", "</em>", "</li>", "主演：",
               "导演：", "类型：", "时长：", "年代：", "地区：", "简介：", "<em class=\"emScore\">",
               "<em class=\"emNum\">", "class=\"sAll\">", "<span>", "</span>", "<h1>", "</h1>", "<h2><a href=\"",
               "<a href=\"http://", "data-src=\"", "title=\"", "href=\"", "src=\"", "&nbsp;", "\r\n", "</a>", "<em>",
               "\xa1\xa1"]
    with open(os.path.join(HERE, "scrapers.dict"), "w", encoding="ascii") as f:
        f.write("# The markers the scrapers cut pages at, in code page 936.\n")
        for m in markers:
            data = m.encode("latin-1") if m == "\xa1\xa1" else gbk(m)
            f.write('"%s"\n' % "".join("\\x%02x" % b if b < 0x20 or b > 0x7e or b in b'"\\' else chr(b) for b in data))


# -- posters: whole files, as downloaded -------------------------------------
def jpeg_segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_with_scans(width, height, scans, app1=b""):
    """A grey progressive JPEG whose last scan (end-of-band runs over every
    block) is repeated until it has `scans` scans; tests/app and
    demo/hostile_pictures.cpp build the same shape."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = []

    def put(value, count):
        bits.extend((value >> i) & 1 for i in range(count - 1, -1, -1))

    def data():
        while len(bits) % 8:
            bits.append(1)
        out = bytearray()
        for i in range(0, len(bits), 8):
            byte = int("".join(map(str, bits[i:i + 8])), 2)
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
        bits.clear()
        return bytes(out)

    jpeg = b"\xff\xd8" + (jpeg_segment(0xE1, app1) if app1 else b"")
    jpeg += jpeg_segment(0xDB, b"\x00" + b"\x01" * 64)
    jpeg += jpeg_segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    jpeg += jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    put(0, blocks)
    jpeg += jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + data()
    jpeg += jpeg_segment(0xC4, b"\x10" + bytes([0, 0, 0, 15] + [0] * 12) + bytes(n << 4 for n in range(15)))
    left = blocks
    while left:
        n = min(14, left.bit_length() - 1)
        run = min(left, (2 << n) - 1)
        put(n, 4)
        put(run - (1 << n), n)
        left -= run
    scan = jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3f\x00") + data()
    return jpeg + scan * (scans - 1) + b"\xff\xd9"


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows=1):
    raw = (b"\x00" + b"\x80" * (3 * width)) * rows
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


def webp(chunk, data):
    return b"RIFF" + struct.pack("<I", 12 + len(data)) + b"WEBP" + chunk + struct.pack("<I", len(data)) + data


def poster_seeds():
    write("poster_header", "progressive-jpeg", jpeg_with_scans(64, 96, 10))
    # A reproducer: each of a progressive JPEG's scans is a pass over every
    # block, and one of 100,000 tiny scans held a decoder for a minute.
    write("poster_header", "scan-bomb", jpeg_with_scans(256, 128, 200))
    write("poster_header", "jpeg-thumbnail-markers", jpeg_with_scans(16, 16, 3, b"Exif" + b"\xff\xda\x00\x08" * 8))
    # A reproducer: an icon's directory says 256 x 256 while the PNG inside
    # declares 4090 x 4090 (here holding one line of it).
    inner = png(4090, 4090)
    write("poster_header", "icon-around-huge-png",
          struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(inner), 22) + inner)
    write("poster_header", "png", png(15, 21, 21))
    write("poster_header", "gif", bytes.fromhex(
        "47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b"))
    write("poster_header", "bmp-top-down", b"BM" + bytes(12) + struct.pack("<Iii", 40, 2, -3) + bytes(28))
    write("poster_header", "webp-extended", webp(b"VP8X", bytes(4) + (299).to_bytes(3, "little")
                                                 + (399).to_bytes(3, "little")))
    write("poster_header", "webp-lossless", webp(b"VP8L", b"\x2f" + struct.pack("<I", 299 | 399 << 14)))
    write("poster_header", "webp-lossy", webp(b"VP8 ", bytes(3) + b"\x9d\x01\x2a" + struct.pack("<HH", 300, 400)))


def main():
    pages = {}
    folder = os.path.join(HERE, "pages")
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            pages[name] = f.read()
    text_seeds()
    regex_seeds(pages)
    regex_dictionary()
    codepage_seeds()
    codepage_dictionary()
    headers_seeds()
    for name, data in responses(pages).items():
        write("http_access", name, data)
        write("inet_access", name, data)
    config_seeds(pages)
    scraper_seeds(pages)
    scraper_dictionary()
    poster_seeds()
    pe_seeds.write_all()


if __name__ == "__main__":
    main()
