// The names the page's .zip gives the .stp files it holds. Unzipped on Windows or macOS, two
// names that differ only in letter case, or in how their accents are composed (café as é, or as e
// and a combining accent), are one file, and the second would replace the first; and Windows
// cannot hold some characters in a name at all. Each name here is one Windows can hold, unique
// in any case and either composition; where it differs from the file's own, it says why. Only the
// .zip's names change: the files keep theirs, as the program names them.
'use strict';

// What Windows cannot hold in a name, and the names it keeps for its devices.
const kUnholdable = /[\\/:*?"<>|\x00-\x1f]/g;
// Windows takes the digits ¹ ² ³ for 1 2 3 in COM and LPT, and a device's name followed by spaces
// before the extension as the device's.
const kDevice = /^(con|prn|aux|nul|com[1-9\u00b9\u00b2\u00b3]|lpt[1-9\u00b9\u00b2\u00b3]|conin\$|conout\$) *(\..*)?$/i;

// A name Windows can hold, and why it is not `name`, if it is not.
function holdable(name) {
  const unholdable = new Set(name.match(kUnholdable) ?? []);
  let held = name.replace(kUnholdable, '_').replace(/[. ]+$/, (end) => '_'.repeat(end.length));
  const why = [];
  if (unholdable.size > 0) {
    const shown = Array.from(unholdable, (c) => (c === '\t' ? 'a TAB' : c < ' ' ? `byte ${c.charCodeAt(0)}` : c));
    why.push(`Windows cannot hold ${shown.join(' ')} in a name`);
  }
  if (held !== name.replace(kUnholdable, '_')) why.push('Windows cannot end a name with a dot or a space');
  const device = held.match(kDevice);
  if (device) {
    why.push(`Windows keeps the name ${device[1]} for a device`);
    held = `_${held}`;
  }
  return { held, why };
}

// The .zip's name for each of `names` (the .stp files' own), in order: {name, note}, the note
// saying why the name is not the file's own, or null.
function zipNames(names) {
  const taken = new Map();  // a name as Windows and macOS see it -> the name that took it
  const sameTo = (name) => name.normalize('NFC').toLowerCase();
  return names.map((original) => {
    const { held, why } = holdable(original);
    let name = held;
    for (let copy = 2; taken.has(sameTo(name)); ++copy) name = held.replace(/(\.stp)?$/i, (stp) => ` (${copy})${stp}`);
    if (name !== held) why.push(`${taken.get(sameTo(held))} is in it too, the same name to Windows and macOS`);
    taken.set(sameTo(name), name);
    return { name, note: why.length === 0 ? null : `In the .zip as ${name}: ${why.join('; ')}.` };
  });
}

if (typeof module === 'object') module.exports = { zipNames };
