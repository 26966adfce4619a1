// How the page shows text, numbers and sizes: a file's bytes as a text editor shows them, with
// the characters that do not show made visible; numbers grouped; sizes in KB, MB and GB; the
// extensions and names of the engine's facts (which precede this file in the page). The page's
// script follows this one in the page.
'use strict';
const pageText = (() => {
  const grouping = new Intl.NumberFormat('en-US');
  const grouped = (count) => grouping.format(count);

  function plural(count, one, many) {
    return `${grouped(count)} ${count === 1 ? one : many}`;
  }

  // A size in bytes, in KB, MB or GB (of 1,000) beyond a thousand, the exact count beside it.
  function sizeText(bytes) {
    if (bytes < 1000) return plural(bytes, 'byte', 'bytes');
    const units = ['KB', 'MB', 'GB', 'TB'];
    let unit = 0;
    let size = bytes / 1000;
    while (size >= 1000 && unit < units.length - 1) {
      size /= 1000;
      ++unit;
    }
    return `${size.toFixed(1)} ${units[unit]}, ${grouped(bytes)} bytes`;
  }

  function element(tag, properties = {}, children = []) {
    const made = Object.assign(document.createElement(tag), properties);
    for (const child of children) made.append(child);
    return made;
  }

  // Text, with the characters that do not show made visible: a TAB as an arrow (page.css draws
  // it), a byte-order mark
  // (which a key or a message may begin with) as BOM, any other control character by its name (C1
  // controls, which Windows-1252 leaves for five bytes, by their byte). Output lines keep their
  // line breaks.
  const controlNames = { 0: 'NUL', 13: 'CR', 26: 'SUB', 27: 'ESC', 127: 'DEL', 0xfeff: 'BOM' };
  const controlTitles = { 9: 'a TAB', 0xfeff: 'a byte-order mark: the bytes EF BB BF' };
  function visibleText(text, outputLines) {
    const shown = document.createDocumentFragment();
    const pattern = outputLines ? /[\0-\x09\x0b-\x1f\x7f-\x9f\ufeff]/g : /[\0-\x1f\x7f-\x9f\ufeff]/g;
    let at = 0;
    for (const match of text.matchAll(pattern)) {
      shown.append(text.slice(at, match.index));
      const code = match[0].charCodeAt(0);
      const title = controlTitles[code] ?? `byte ${code}`;
      if (code === 9) {
        // The arrow is drawn by the style: a symbol, not text, which has no contrast to judge.
        shown.append(element('span', { className: 'tab', title }));
      } else {
        const name = controlNames[code] ?? (code < 32 ? `^${String.fromCharCode(64 + code)}` : `x${code.toString(16).toUpperCase()}`);
        shown.append(element('span', { className: 'ctl', textContent: name, title }));
      }
      at = match.index + 1;
    }
    shown.append(text.slice(at));
    return shown;
  }

  // A file's bytes as a text editor shows them: UTF-8 where all of them shown are valid UTF-8,
  // else Windows-1252. A byte-order mark is kept, to be shown. (A cut at the end of a piece may
  // fall inside a character.)
  function textDecoderFor(pieces) {
    const strict = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
    try {
      for (const piece of pieces) strict.decode(piece, { stream: true });
      return (bytes) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes, { stream: true });
    } catch {
      const windows1252 = new TextDecoder('windows-1252');
      return (bytes) => windows1252.decode(bytes);
    }
  }

  // Output lines split at CR LF: the whole ones, and the start of one the preview cut, if any.
  function splitLines(bytes) {
    const lines = [];
    let start = 0;
    for (let i = 0; i + 1 < bytes.length; ++i) {
      if (bytes[i] === 13 && bytes[i + 1] === 10) {
        lines.push(bytes.subarray(start, i));
        start = i + 2;
        ++i;
      }
    }
    return { lines, rest: bytes.subarray(start) };
  }

  // The engine's facts, in the page's words: the extensions it converts (".ztp, .wtw, .typ or
  // .csv"), whether a name has one, and the name of a file's output, as the program names it.
  const extensions = stpconvFacts.extensions.map((extension) => `${stpconvFacts.extensionSeparator}${extension}`);
  const extensionList = `${extensions.slice(0, -1).join(', ')} or ${extensions.at(-1)}`;
  const convertible = (name) => extensions.some((extension) => name.toLowerCase().endsWith(extension));
  const outputNameOf = (name) => name.slice(0, name.lastIndexOf(stpconvFacts.extensionSeparator)) + stpconvFacts.outputExtension;

  return {
    element, grouped, plural, sizeText, visibleText, textDecoderFor, splitLines, extensionList, convertible, outputNameOf,
  };
})();
