/*
 * Builds the HTML of the demo's parse-service pages by filling the placeholders of one player
 * template. parseServicePage chooses the video source, the loop attribute, a side frame and an
 * extra script from the service name and the broken-video mode, then substitutes each @NAME@
 * marker. Text from outside goes through htmlText or scriptString, which both escape '@' so that
 * substituted text cannot hold a marker that a later replacement would fill. parseFramePage gives
 * the small page that the third service loads in its frame.
 */
#include "demo/parse_pages.h"

namespace pelizo::demo {
namespace {

// A JavaScript string literal that is also safe inside a <script> element.
std::string scriptString(const std::string& text)
{
    // The quotes are added here, so the result goes into the script as a complete literal.
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        // Escaping < and > keeps a "</script>" or "<!--" in the text from changing where the HTML
        // parser ends the script element.
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        case '@':
            out += "\\u0040";
            break; // no placeholder can come in with it
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20) {
                static const char* hex = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                // Bytes from 0x80 up pass through unchanged, so UTF-8 text keeps its characters on
                // the page declared utf-8.
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The page of a parse service: the video with the service's name and the
// episode over it, and a control bar of its own (play, clock, progress,
// full screen).
const char* const kPlayerPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>@TITLE@</title>
<style>
html, body { margin: 0; height: 100%; background: #0b0d12; color: #e8e8e8; font-family: "Noto Sans CJK SC", sans-serif; overflow: hidden; }
#stage { position: relative; width: 100%; height: 100%; background: #000; }
#stage video { width: 100%; height: 100%; display: block; object-fit: contain; background: #000; }
.caption { position: absolute; left: 0; right: 0; text-align: center; text-shadow: 0 1px 3px #000; pointer-events: none; }
#service { top: 18px; font-size: 28px; font-weight: bold; }
#episode { bottom: 52px; font-size: 16px; }
#notice { top: 45%; font-size: 18px; color: #ffb347; }
#bar { position: absolute; left: 0; right: 0; bottom: 0; height: 38px; display: flex; align-items: center; gap: 12px;
       padding: 0 12px; background: rgba(0, 0, 0, .55); }
#bar button { background: #1f7ae0; color: #fff; border: 0; border-radius: 3px; padding: 5px 12px; cursor: pointer; }
#progress { flex: 1; height: 4px; background: #444; }
#progress div { height: 100%; width: 0; background: #1f7ae0; }
#side { position: absolute; right: 8px; top: 8px; width: 1px; height: 1px; border: 0; }
</style></head>
<body>
<div id="stage">
  <video id="video" autoplay playsinline @LOOP@></video>
  <div id="service" class="caption"></div>
  <div id="episode" class="caption"></div>
  <div id="notice" class="caption"></div>
  <div id="bar"><button id="play">暂停</button><span id="clock">00:00 / --:--</span>
    <div id="progress"><div></div></div><button id="full">全屏</button></div>
  @FRAME@
</div>
<script>
(function () {
  var service = @SERVICE@, episode = @EPISODE@;
  var video = document.getElementById('video');
  var notice = document.getElementById('notice');
  document.getElementById('service').textContent = service;
  document.getElementById('episode').textContent = '正在播放：' + episode;
  video.volume = 0.5;

  // Like players built on streaming libraries: the fragmented file arrives
  // in byte ranges and each piece is appended to the MediaSource buffer.
  function stream(url, type) {
    if (!window.MediaSource || !MediaSource.isTypeSupported(type)) {
      notice.textContent = '此浏览器不支持 ' + type;
      return;
    }
    var source = new MediaSource();
    video.src = URL.createObjectURL(source);
    source.addEventListener('sourceopen', function () {
      URL.revokeObjectURL(video.src);
      var buffer = source.addSourceBuffer(type), piece = 128 * 1024, at = 0, size = -1;
      function next() {
        if (size >= 0 && at >= size) { source.endOfStream(); return; }
        fetch(url, { headers: { Range: 'bytes=' + at + '-' + (at + piece - 1) } }).then(function (answer) {
          if (!answer.ok) throw new Error(answer.status);
          var range = /\/(\d+)$/.exec(answer.headers.get('Content-Range') || '');
          return answer.arrayBuffer().then(function (bytes) {
            size = range ? +range[1] : at + bytes.byteLength;
            at += bytes.byteLength;
            buffer.appendBuffer(bytes);
          });
        }).catch(function () { notice.textContent = '视频加载失败'; source.endOfStream('network'); });
      }
      buffer.addEventListener('updateend', next);
      next();
    }, { once: true });
  }
  @SOURCE@

  function clock(t) {
    if (!isFinite(t)) return '--:--';
    t = Math.floor(t);
    return (t < 600 ? '0' : '') + Math.floor(t / 60) + ':' + (t % 60 < 10 ? '0' : '') + t % 60;
  }
  video.addEventListener('timeupdate', function () {
    document.getElementById('clock').textContent = clock(video.currentTime) + ' / ' + clock(video.duration);
    var part = isFinite(video.duration) && video.duration > 0 ? video.currentTime / video.duration : 0;
    document.querySelector('#progress div').style.width = (100 * part) + '%';
  });
  video.addEventListener('error', function () { notice.textContent = '视频无法播放'; });
  var play = document.getElementById('play');
  play.onclick = function () { if (video.paused) video.play(); else video.pause(); };
  video.addEventListener('play', function () { play.textContent = '暂停'; });
  video.addEventListener('pause', function () { play.textContent = '播放'; });
  document.getElementById('full').onclick = function () {
    if (document.fullscreenElement) document.exitFullscreen(); else document.getElementById('stage').requestFullscreen();
  };
  @EXTRA@
})();
</script>
</body></html>
)HTML";

// Text for an HTML element's content.
std::string htmlText(const std::string& text)
{
    // Escapes only for element content: quotes are left as they are, so the result is not meant
    // for attribute values.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '@':
            out += "&#64;";
            break; // no placeholder can come in with it
        default:
            out.push_back(c);
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement is never scanned again and the
    // loop ends; replacing "@LOOP@" with "loop" in "<video @LOOP@>" gives "<video loop>".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string parseServicePage(const std::string& service, const std::string& target, BrokenVideo broken)
{
    // The service name up to its first dot gives the number, so "2.html" gives "演示解析线路 2"; a name
    // with no dot is used whole.
    std::string title = "演示解析线路 " + service.substr(0, service.find('.'));
    std::string frame;
    std::string extra;
    // The plain MP4, played as the file arrives and from the start again.
    std::string source = "video.src = '/media/demo.mp4';";
    // The loop attribute replays the plain file once it ends.
    std::string loop = "loop";
    if (service == "2.html") {
        // Through MediaSource, then, once the preview has played, a hand-over
        // to the platform's own page in a new window, as some services do.
        source = "stream('/media/demo-fragmented.mp4', 'video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"');";
        // Without loop the video fires 'ended', which the extra script needs for the hand-over.
        loop.clear();
        // Opens the episode text, the page's target, in a new window once the preview has played.
        extra = "video.addEventListener('ended', function () { window.open(episode, '_blank'); });";
    } else if (service == "3.html") {
        // A frame whose name asks the player for its fallback service.
        frame = "<iframe id=\"side\" name=\"player&__dfp=demo\" src=\"/jiexi/frame.html\"></iframe>";
    } else if (service == "5.html") {
        title = "内置解析服务";
    }
    // Broken modes come after the per-service choices and replace their source, frame and extra
    // script; only the title set per service stays.
    if (broken == BrokenVideo::Trial) {
        // Streamed, as services that hand out trial clips do: its length is
        // known once the last piece has come.
        source = "stream('/media/trial.mp4', 'video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"');"
                 "notice.textContent = '试看中';";
        // No loop, so the clip stops after its few seconds and its length shows on the clock.
        loop.clear();
        frame.clear();
        extra.clear();
    } else if (broken != BrokenVideo::None) {
        // Missing sets a source named missing.mp4, which demoVideo does not know; any other broken
        // mode sets no source, so the video never starts and only the buffering notice shows.
        source = broken == BrokenVideo::Missing ? "video.src = '/media/missing.mp4';"
                                                : "notice.textContent = '正在缓冲…';";
        frame.clear();
        extra.clear();
    }
    std::string page = kPlayerPage;
    // Title and target are escaped before substitution, so an '@' in them cannot be read as one of
    // the markers filled after them.
    replaceAll(page, "@TITLE@", htmlText(title));
    replaceAll(page, "@LOOP@", loop);
    replaceAll(page, "@FRAME@", frame);
    replaceAll(page, "@SOURCE@", source);
    replaceAll(page, "@EXTRA@", extra);
    // The title is used twice: escaped for HTML in the <title> element and as a script literal for
    // the service caption.
    replaceAll(page, "@SERVICE@", scriptString(title));
    // The target becomes the episode string shown in the caption and, for service 2, the address
    // the hand-over opens.
    replaceAll(page, "@EPISODE@", scriptString(target));
    return page;
}

std::string parseFramePage()
{
    // A fixed page whose content does not depend on the request; the third service's player page
    // loads it in its side frame.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>dfp</body></html>";
}

} // namespace pelizo::demo
