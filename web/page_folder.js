// A chosen folder, as the page converts it in place: the files of the four types in it (and in
// its subfolders, if asked), the name each one's .stp takes beside it, the files two of which
// would write one .stp, what stands in an output's way, and the question asked before anything is
// written. The page's script follows this one in the page, after page_text.js.
'use strict';
const pageFolder = (() => {
  const { grouped, plural, convertible, outputNameOf } = pageText;

  // What a conversion writes before its .stp is whole, which takes the .stp's place once it is:
  // one a page closed part-way left behind is removed when its folder is next converted.
  const isPartFile = (name) => name.endsWith('.stpconv-part');

  // Every file of the four types in the folder, and in its subfolders if asked, by its path
  // there, in order; the part files left in those folders; and, when the folder itself holds
  // none of the four types and its subfolders are not asked for, how many its subfolders hold.
  async function scan(folder, withSubfolders) {
    const found = { files: [], parts: [], inSubfolders: 0 };
    await walk(folder, withSubfolders, '', found);
    found.files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
    if (found.files.length === 0 && !withSubfolders) {
      const deeper = { files: [], parts: [], inSubfolders: 0 };
      await walk(folder, true, '', deeper);
      found.inSubfolders = deeper.files.length;
    }
    return found;
  }

  async function walk(folder, withSubfolders, prefix, found) {
    for await (const [name, handle] of folder.entries()) {
      if (handle.kind === 'file' && isPartFile(name)) {
        found.parts.push({ folder, name });
      } else if (handle.kind === 'file' && convertible(name)) {
        found.files.push({ handle, folder, name, path: `${prefix}${name}` });
      } else if (handle.kind === 'directory' && withSubfolders) {
        await walk(handle, true, `${prefix}${name}/`, found);
      }
    }
  }

  // Removes the part files a page closed part-way left in the folders scanned.
  async function removeLeftParts(parts) {
    for (const { folder, name } of parts) await folder.removeEntry(name).catch(() => {});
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
  // the other says why. Names that differ only in letter case are one name to Windows and macOS,
  // so they are taken as one here; names whose accents are composed apart are two names to
  // Windows and Linux, as to the folder, which holds both inputs.
  function planOutputs(found, key) {
    const writers = new Map();
    for (const file of found) {
      file.key = `${key}:${file.path}`;
      file.outputName = outputNameOf(file.name);
      const outputPath = file.path.slice(0, file.path.length - file.name.length) + file.outputName;
      const same = outputPath.toLowerCase();
      const writer = writers.get(same);
      if (writer) {
        file.notConverted = `Not converted: ${writer.path} writes ${outputPath} too, and comes first by name.`;
        file.writer = writer;
        file.why = 'same-output';
      } else {
        writers.set(same, file);
      }
    }
  }

  // Notes what stands where each output goes: the count of files it replaces. A folder there is
  // not replaced: its file is not converted, and says why.
  async function replacedCount(writing) {
    let count = 0;
    for (const file of writing) {
      const there = await file.folder.getFileHandle(file.outputName)
        .then(() => 'file', (error) => (error?.name === 'TypeMismatchError' ? 'folder' : error?.name === 'NotFoundError' ? null : 'other'));
      file.outputExisted = there !== null;
      if (there === 'file') ++count;
      if (there === 'folder') {
        file.notConverted = `Not converted: a folder named ${file.outputName} stands where its .stp would go.`;
        file.why = 'folder-in-the-way';
      }
    }
    return count;
  }

  // The question asked before anything is written: how many files are converted, how many .stp
  // files that writes and replaces, and which files are not converted, by name, and why.
  function question(folder, writing, skipped, replaced) {
    let question = `Convert ${plural(writing.length, 'file', 'files')} in ${folder.name}, writing ` +
      `${plural(writing.length, '.stp file', '.stp files')} beside them` +
      (replaced > 0 ? `, of which ${grouped(replaced)} ${replaced === 1 ? 'replaces a file' : 'replace files'} already there?` : '?');
    const kNamed = 5;
    const listed = (files, named) => {
      const more = files.length > kNamed ? `, and ${grouped(files.length - kNamed)} more` : '';
      return `${files.slice(0, kNamed).map(named).join(', ')}${more}`;
    };
    const clashing = skipped.filter((file) => file.why === 'same-output');
    if (clashing.length > 0) {
      question += `\n\n${plural(clashing.length, 'file is', 'files are')} not converted, as a file before ` +
        `${clashing.length === 1 ? 'it' : 'each'} by name writes the same .stp: ` +
        `${listed(clashing, (file) => `${file.path} (as ${file.writer.path})`)}.`;
    }
    const blocked = skipped.filter((file) => file.why === 'folder-in-the-way');
    if (blocked.length > 0) {
      question += `\n\n${plural(blocked.length, 'file is', 'files are')} not converted, as a folder stands where ` +
        `${blocked.length === 1 ? 'its' : 'each one\'s'} .stp would go: ${listed(blocked, (file) => `${file.path} (${file.outputName})`)}.`;
    }
    return question;
  }

  return { scan, removeLeftParts, keyOf, planOutputs, replacedCount, question };
})();
