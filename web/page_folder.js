// A chosen folder, as the page converts it in place: the files of the four types in it (and in
// its subfolders, if asked), the name each one's .stp takes beside it, the files two of which
// would write one .stp, and the question asked before anything is written. The page's script
// follows this one in the page, after page_text.js.
'use strict';
const pageFolder = (() => {
  const { grouped, plural, convertible, outputNameOf } = pageText;

  // Every file of the four types in the folder, and in its subfolders if asked, by its path there.
  async function files(folder, withSubfolders, prefix = '') {
    const found = [];
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind === 'file' && convertible(name)) {
        found.push({ handle, folder, name, path: `${prefix}${name}` });
      } else if (handle.kind === 'directory' && withSubfolders) {
        found.push(...await files(handle, true, `${prefix}${name}/`));
      }
    }
    return found.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  }

  // The folders chosen so far, each with a key of its own: chosen again, a folder's files replace
  // their entries.
  const chosenFolders = [];
  async function keyOf(folder) {
    for (const chosen of chosenFolders) {
      if (await chosen.folder.isSameEntry(folder)) return chosen.key;
    }
    chosenFolders.push({ folder, key: `folder${chosenFolders.length}` });
    return chosenFolders.at(-1).key;
  }

  // Names each file's output as the program names it (the input's name without its extension,
  // and .stp) and finds where two files would write one: then only the first by name is converted,
  // the other says why. Names that differ only in letter case or in how their accents are
  // composed are one name to many systems (Windows, macOS), so they are taken as one here.
  function planOutputs(found, key) {
    const writers = new Map();
    for (const file of found) {
      file.key = `${key}:${file.path}`;
      file.outputName = outputNameOf(file.name);
      const outputPath = file.path.slice(0, file.path.length - file.name.length) + file.outputName;
      const same = outputPath.normalize('NFC').toLowerCase();
      const writer = writers.get(same);
      if (writer) {
        file.notConverted = `Not converted: ${writer.path} writes ${outputPath} too, and comes first by name.`;
        file.writer = writer;
      } else {
        writers.set(same, file);
      }
    }
  }

  // Notes whether each output is there already: the count of files it replaces.
  async function replacedCount(writing) {
    let count = 0;
    for (const file of writing) {
      const there = await file.folder.getFileHandle(file.outputName)
        .then(() => 'file', (error) => (error?.name === 'NotFoundError' ? null : 'other'));
      file.outputExisted = there !== null;
      if (there === 'file') ++count;
    }
    return count;
  }

  // The question asked before anything is written: how many files are converted, how many .stp
  // files that writes and replaces, and which files are not converted, by name.
  function question(folder, writing, skipped, replaced) {
    let question = `Convert ${plural(writing.length, 'file', 'files')} in ${folder.name}, writing ` +
      `${plural(writing.length, '.stp file', '.stp files')} beside them` +
      (replaced > 0 ? `, of which ${grouped(replaced)} ${replaced === 1 ? 'replaces a file' : 'replace files'} already there?` : '?');
    if (skipped.length > 0) {
      const kNamed = 5;
      const named = skipped.slice(0, kNamed).map((file) => `${file.path} (as ${file.writer.path})`);
      const more = skipped.length > kNamed ? `, and ${grouped(skipped.length - kNamed)} more` : '';
      question += `\n\n${plural(skipped.length, 'file is', 'files are')} not converted, as a file before it by name ` +
        `writes the same .stp: ${named.join(', ')}${more}.`;
    }
    return question;
  }

  return { files, keyOf, planOutputs, replacedCount, question };
})();
