#!/usr/bin/env node
'use strict';
// The stpconv command: the program itself, compiled to WebAssembly, run by Node on the real files
// and the real console. It takes its argument from the command line as the native program does.

// With no handler, a write past the process's file size limit ends Node at once; with one, the
// write fails, and the program reports it as the native program does.
if (process.platform !== 'win32') process.on('SIGXFSZ', () => {});

const { variant } = require('../lib/variant.js');
require(`../lib/program-${variant}.js`);
