// The Node program's twin of faulty_io.cpp: loaded into Node with --require by the fault tests, it
// fails what a failing disk or device would fail, on demand, in Node's own file calls, which the
// program's reads and writes go through. For files (not the console):
// - FAIL_READ_AFTER=n: reads deliver n bytes in all, then fail with EIO;
// - WRITES_TAKE_NOTHING=1: every write returns 0, taking nothing, as a write to a full device may.
'use strict';
const fs = require('fs');

const readLimit = process.env.FAIL_READ_AFTER === undefined ? -1 : Number(process.env.FAIL_READ_AFTER);
const writesTakeNothing = process.env.WRITES_TAKE_NOTHING !== undefined;
// Node reads its own scripts with the same calls: only files opened after it started count.
const opened = new Set();

const openSync = fs.openSync;
fs.openSync = function (...args) {
  const fd = openSync.apply(this, args);
  opened.add(fd);
  return fd;
};

const closeSync = fs.closeSync;
fs.closeSync = function (fd) {
  opened.delete(fd);
  return closeSync.apply(this, arguments);
};

let delivered = 0;
const readSync = fs.readSync;
fs.readSync = function (fd, buffer, offset, length, position) {
  if (fd <= 2 || readLimit < 0 || !opened.has(fd)) return readSync.apply(this, arguments);
  if (delivered >= readLimit) {
    const error = new Error('EIO: i/o error, read');
    error.code = 'EIO';
    error.errno = -5;
    throw error;
  }
  const n = readSync.call(this, fd, buffer, offset, Math.min(length, readLimit - delivered), position);
  delivered += n;
  return n;
};

const writeSync = fs.writeSync;
fs.writeSync = function (fd, buffer, offset, length) {
  if (fd > 2 && writesTakeNothing && length > 0 && opened.has(fd)) return 0;
  return writeSync.apply(this, arguments);
};
