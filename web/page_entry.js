// What the page shows of one file's result: once converted, its .stp (to download, or written
// beside it) and, where its output lost data or is empty, a warning for each thing a person should
// know, in plain words with one thing to do; a click away, its first output lines and the lines its
// rule passed over, with why. Once failed, the message and one sentence saying what to do. The
// page's script follows this one in the page, after page_text.js.
'use strict';
const pageEntry = (() => {
  const { element, grouped, plural, sizeText, visibleText, textDecoderFor, splitLines, extensionList } = pageText;
  const decoder = new TextDecoder('utf-8');
  const kPreviewLines = 12;
  // Of a line the preview cuts, as much as a few lines of a phone's screen hold, so that the
  // mark saying it goes on is in view.
  const kCutLineCharacters = 200;

  // Under each failure, what to do about it, in one sentence: by what failed, as the converter
  // names it ("open", "read", ...), or as the page does (its converter, two files for one output).
  const kWhatToDo = {
    open: 'It was moved, changed or removed since it was chosen: choose it again from where it is now.',
    folder: 'It is a folder, not a file: choose it with "Choose a folder" to convert the files in it, each beside itself.',
    'converted-already': `It is a converted file already: choose the file it was converted from, which ends in ${extensionList}.`,
    'unknown-type': `Rename the file to end in ${extensionList}, as its lines are written, and choose it again.`,
    read: 'It changed or could not be read while it was converted, and nothing was written: choose it again once it is complete.',
    memory: 'A line of it is longer than this browser lets the page hold: convert it with the stpconv program.',
    create: 'The browser could not make the .stp in its folder (a folder of that name is there, or writing is not allowed): ' +
      'clear the way, then choose the folder again.',
    write: 'Writing the .stp failed (the disk may be full) and the folder was left as it was: make room, then choose the folder again.',
    'same-output': 'Rename one of the two files, then choose the folder again.',
    'folder-in-the-way': 'Move or rename that folder, then choose the folder again.',
    unstartable: 'Choose "Start the converter again", or open the page in another browser.',
    stopped: 'Choose "Start the converter again" to convert it once more; should it stop again, convert this file with the stpconv program.',
    halted: 'Choose "Start the converter again" to convert it.',
    'run-stopped': 'Choose it again to convert it.',
  };

  // A converted file whose output is empty, and the engine has no note that says why.
  const kEmptyOutput = {
    name: 'empty',
    words: 'Its output is empty: no line of it has the shape its file type needs, as "Details" shows. ' +
      'Check that the file is of the type its name says, and convert it again.',
  };

  // What a person should know of a converted file: the engine's notes, and an empty output.
  function warningsOf(result) {
    if (result.notes.length > 0) return result.notes;
    return result.outputBytes === 0 ? [kEmptyOutput] : [];
  }

  // The first output lines: whole lines, up to twelve; where fewer, the start of the next, as far
  // as a few lines of a screen hold it, wrapped, with a mark saying it goes on. The heading says
  // which.
  function preview(result, asText, headingId, nameId) {
    const { lines: whole, rest } = splitLines(result.preview);
    const shownLines = whole.slice(0, kPreviewLines).map((line) => asText(line));
    const complete = result.outputBytes === result.preview.length && whole.length <= kPreviewLines;
    const pre = element('pre', { className: 'preview', tabIndex: 0 });
    // It scrolls, so a keyboard reaches it; named by its heading and its file's.
    pre.setAttribute('role', 'group');
    pre.setAttribute('aria-labelledby', `${headingId} ${nameId}`);
    pre.append(visibleText(shownLines.join('\n'), true));
    let heading = complete ? 'Its output:'
      : shownLines.length === 1 ? 'Its first output line:' : `Its first ${grouped(shownLines.length)} output lines:`;
    if (shownLines.length < kPreviewLines && rest.length > 0) {
      const cutLine = asText(rest[rest.length - 1] === 13 ? rest.subarray(0, -1) : rest).slice(0, kCutLineCharacters);
      const cut = element('span', { className: 'cut-line' }, [visibleText(cutLine, true)]);
      cut.append(element('span', { className: 'cut', textContent: '\u2026', title: 'the line goes on' }));
      if (shownLines.length > 0) pre.append('\n');
      pre.append(cut);
      const characters = plural(cutLine.length, 'character', 'characters');
      heading = shownLines.length === 0 ? `The first ${characters} of its first output line, which goes on:`
        : `Its first ${shownLines.length === 1 ? 'output line' : `${grouped(shownLines.length)} output lines`}, and the first ` +
          `${characters} of the next, which goes on:`;
    }
    return [element('p', { id: headingId, className: 'preview-heading', textContent: heading }), pre];
  }

  // The warnings, in the converter's words, each with the thing to do.
  function warningList(warnings) {
    const list = element('ul', { className: 'notes' });
    for (const note of warnings) {
      const item = element('li', { textContent: note.words });
      item.dataset.note = note.name;
      list.append(item);
    }
    return list;
  }

  function passedOver(result, asText, name) {
    const count = element('p', { className: 'passed-count' });
    count.dataset.passedOver = String(result.passedOver);
    count.textContent = result.passedOver === 0
      ? 'The rule passed over no line.'
      : `The rule passed over ${plural(result.passedOver, 'line', 'lines')}` +
        (result.passedOver > result.lines.length ? `; the first ${result.lines.length}:` : ':');
    if (result.lines.length === 0) return [count];
    const body = element('tbody');
    for (const line of result.lines) {
      const text = element('td', { className: 'line-text' });
      text.append(visibleText(asText(line.text), false));
      if (line.cut) text.append('\u2026');
      const row = element('tr', {}, [element('td', { textContent: grouped(line.number) }), text,
        element('td', { textContent: line.why + (line.textEndsAtNul ? ` (${stpconvFacts.textEndingAtNul})` : '') })]);
      row.dataset.line = String(line.number);
      row.dataset.reason = String(stpconvFacts.reasons.indexOf(line.reason));
      body.append(row);
    }
    const head = element('thead', {}, [element('tr', {}, [
      element('th', { scope: 'col', textContent: 'Line' }), element('th', { scope: 'col', textContent: 'Text' }),
      element('th', { scope: 'col', textContent: 'Why' })])]);
    const table = element('table', { className: 'passed' }, [
      element('caption', { textContent: `Lines of ${name} passed over` }), head, body]);
    return [count, element('div', { className: 'scrolls' }, [table])];
  }

  // A converted file: whether it has warnings, what its state says, the nodes to show under it
  // (the way to its .stp, its warnings) and those a click away (its output and the lines passed
  // over), its output's name, and the link to download it, if it is not written in a folder.
  function converted(result, name, id) {
    const outputName = decoder.decode(result.outputName);
    const warnings = warningsOf(result);
    const warned = warnings.length > 0;
    const parts = [];
    let link = null;
    let state = warned ? `Converted into ${outputName}, with ${plural(warnings.length, 'warning', 'warnings')}:`
      : `Converted into ${outputName}.`;
    if (result.blob) {
      // Its address is made when it is about to be used (the page sets it): a browser holds only
      // so many (Chromium stopped reading files at about 8,100 of them).
      link = element('a', { className: 'download', href: '#', textContent: `Download ${outputName}` });
      link.download = outputName;
      parts.push(element('span', { className: 'size', textContent: ` (${sizeText(result.outputBytes)})` }));
    } else {
      state = state.replace(`into ${outputName}`, `into ${outputName}, written beside it (${sizeText(result.outputBytes)})`);
    }
    // Made when first asked for: thousands of entries are listed, few are looked into.
    const details = () => {
      const asText = textDecoderFor([result.preview, ...result.lines.map((line) => line.text)]);
      const nodes = result.outputBytes > 0 ? preview(result, asText, `preview-${id}`, `name-${id}`) : [];
      return [...nodes, ...passedOver(result, asText, name)];
    };
    return { warned, state, warnings: warned ? warningList(warnings) : null, parts, details, outputName, link };
  }

  return { converted, whatToDo: (what) => kWhatToDo[what] ?? null };
})();
