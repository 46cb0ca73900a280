/*
 * Holds the style sheet and the script as constant strings that htmlReport copies into each page.
 * The page's security policy names both by a hash of their bytes, which is computed from these
 * strings on each run, so an edit here needs no hash updated by hand. Style, script and the markup
 * written by HtmlReport.cpp are tied together by class names, ids and data attributes, and
 * renaming one of these means changing all the places that use it.
 */
#pragma once

// The fixed parts of the HTML report: its style sheet and its script. The
// script works on the page alone: filter and search of the captures, the
// A/B flip of the pictures and the threshold of their heat map.

namespace anari::velcomp::cli::html_page {

// The page has to read well without scripts. Controls marked js-only are therefore hidden until
// the script puts the class js on the root element. The classes match, differ and error are the
// status words that HtmlReport.cpp writes. The last rule makes the hidden attribute win over other
// display rules, which the filter relies on. Pictures are scaled with pixelated rendering, so that
// single differing pixels stay sharp instead of being blurred into their neighbours.
inline const char *const kStyle = R"css(
:root { font-family: system-ui, sans-serif; color: #1d1d1f; }
body { margin: 1.5rem; max-width: 80rem; }
code, pre { font-family: ui-monospace, monospace; font-size: 0.9em; }
.verdict.match { color: #176b2c; } .verdict.differ { color: #a3262a; }
.verdict.error { color: #8a5a00; }
.badge { display: inline-block; padding: 0 0.5em; border-radius: 0.6em;
  font-size: 0.85em; color: #fff; }
.badge.match { background: #2e7d32; } .badge.differ { background: #c62828; }
.badge.error { background: #b26a00; }
table { border-collapse: collapse; } td, th { padding: 0.2em 0.8em;
  text-align: left; border-bottom: 1px solid #ddd; }
.js-only { display: none; } .js .js-only { display: initial; }
.capture { border-top: 2px solid #ccc; margin-top: 1.5rem; }
.tree details { margin-left: 1.2em; } .tree > details { margin-left: 0; }
.tree summary { cursor: pointer; } .tree .count { color: #666; }
.tree ul { margin: 0.2em 0 0.2em 1.2em; padding: 0; list-style: none; }
.difference { white-space: pre-wrap; word-break: break-all; }
.expected { color: #a3262a; } .actual { color: #176b2c; }
mark { background: #ffe082; color: inherit; }
.note { color: #444; font-style: italic; }
.pictures { display: flex; flex-wrap: wrap; gap: 1rem; }
.pictures figure { margin: 0; } .pictures img, .pictures canvas {
  width: 18rem; height: auto; image-rendering: pixelated;
  border: 1px solid #ccc; }
[hidden] { display: none !important; }
)css";

// The filter hides table rows and capture sections alike, as both carry data-capture; a page
// without the filter controls is left alone. paint reads both pictures with one index, so they
// must be equal in size, and it keeps their pixels on the block for later slider moves. It first
// runs on the load event, when the pictures are decoded, and then replaces the fixed heat map. Its
// colours follow heatMap in HtmlReport.cpp: with threshold 10, a difference of 40 gives red 148,
// and an unchanged pixel (90, 120, 150) gives grey 30. Change both together.
inline const char *const kScript = R"js(
(function () {
  'use strict';
  document.documentElement.classList.add('js');
  var filter = document.getElementById('status-filter');
  var search = document.getElementById('name-search');
  function apply() {
    var status = filter ? filter.value : 'all';
    var text = search ? search.value.toLowerCase() : '';
    var items = document.querySelectorAll('[data-capture]');
    for (var i = 0; i < items.length; ++i) {
      var item = items[i];
      var shown = (status === 'all' || item.dataset.status === status) &&
        item.dataset.capture.toLowerCase().indexOf(text) >= 0;
      item.hidden = !shown;
    }
  }
  if (filter) filter.addEventListener('change', apply);
  if (search) search.addEventListener('input', apply);

  var toggles = document.querySelectorAll('button[data-tree]');
  for (var t = 0; t < toggles.length; ++t) {
    toggles[t].addEventListener('click', function (event) {
      var open = event.target.dataset.tree === 'open';
      var tree = event.target.closest('.capture').querySelector('.tree');
      var nodes = tree.querySelectorAll('details');
      for (var n = 0; n < nodes.length; ++n) nodes[n].open = open;
    });
  }

  function pixelsOf(image) {
    var canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    var context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, canvas.width, canvas.height).data;
  }
  function paint(block, threshold) {
    var expected = block.querySelector('img.expected');
    var actual = block.querySelector('img.actual');
    var heat = block.querySelector('canvas.heat');
    if (!expected || !actual || !heat || !expected.complete ||
        !actual.complete) return;
    if (!block.pixels) block.pixels = [pixelsOf(expected), pixelsOf(actual)];
    var e = block.pixels[0], a = block.pixels[1];
    heat.width = expected.naturalWidth;
    heat.height = expected.naturalHeight;
    var context = heat.getContext('2d');
    var out = context.createImageData(heat.width, heat.height);
    var o = out.data, beyond = 0;
    for (var p = 0; p < e.length; p += 4) {
      var d = Math.max(Math.abs(e[p] - a[p]), Math.abs(e[p + 1] - a[p + 1]),
                       Math.abs(e[p + 2] - a[p + 2]),
                       Math.abs(e[p + 3] - a[p + 3]));
      if (d > threshold) {
        o[p] = 128 + (d >> 1); o[p + 1] = 0; o[p + 2] = 0; ++beyond;
      } else {
        var grey = (e[p] + e[p + 1] + e[p + 2]) / 12;
        o[p] = o[p + 1] = o[p + 2] = grey;
      }
      o[p + 3] = 255;
    }
    context.putImageData(out, 0, 0);
    block.querySelector('.beyond').textContent =
      beyond + ' of ' + (e.length / 4) + ' pixels beyond ' + threshold;
  }
  var blocks = document.querySelectorAll('.picture-block');
  for (var b = 0; b < blocks.length; ++b) {
    (function (block) {
      var slider = block.querySelector('input.threshold');
      var value = block.querySelector('.threshold-value');
      var flip = block.querySelector('button.flip');
      var shown = block.querySelector('img.flipped');
      window.addEventListener('load', function () {
        paint(block, Number(slider.value));
        var fixed = block.querySelector('img.heat-fixed');
        if (fixed) fixed.hidden = true;
      });
      slider.addEventListener('input', function () {
        value.textContent = slider.value;
        paint(block, Number(slider.value));
      });
      flip.addEventListener('click', function () {
        var toActual = shown.dataset.side === 'expected';
        var from = block.querySelector(toActual ? 'img.actual' : 'img.expected');
        shown.src = from.src;
        shown.dataset.side = toActual ? 'actual' : 'expected';
        flip.textContent = toActual ? 'showing actual (B)' :
          'showing expected (A)';
      });
    })(blocks[b]);
  }
})();
)js";

} // namespace anari::velcomp::cli::html_page
