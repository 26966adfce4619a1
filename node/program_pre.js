// Runs once the runtime's files are set up, before the program starts, where Emscripten's layer over Node's files falls short of the system's
// (NODERAWFS, as Debian's Emscripten 3.1.6 has it):
// - A file that is not a regular one (a FIFO, a device) is read from where it is, not at an
//   offset: Node's positioned read fails on it (ESPIPE).
// - The standard streams have a name that stat can follow where the system has one (/dev/fd/N,
//   on Linux and macOS), so that the program can tell when its echo would reach a file of its
//   own run.
// - Reads and writes reach memory past 2 GiB (a line over 1 GiB lies there): the layer takes
//   their addresses and sizes as signed numbers, which would name no place.
Module.onRuntimeInitialized = () => {
  const nodeFs = require('fs');
  for (const name of ['read', 'write']) {
    const transfer = FS[name];
    FS[name] = function (stream, buffer, offset, length, ...rest) {
      return transfer.call(this, stream, buffer, offset >>> 0, length >>> 0, ...rest);
    };
  }
  const open = FS.open;
  FS.open = function () {
    const stream = open.apply(this, arguments);
    if (stream.nfd !== undefined && stream.seekable) stream.seekable = nodeFs.fstatSync(stream.nfd).isFile();
    return stream;
  };
  if (nodeFs.existsSync('/dev/fd/0')) {
    for (let fd = 0; fd <= 2; ++fd) {
      if (FS.streams[fd] && FS.streams[fd].path === '') FS.streams[fd].path = `/dev/fd/${fd}`;
    }
  }
};
