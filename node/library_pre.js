// Runs first inside the library's module. Its glue, made for a bare JavaScript engine, takes a
// global print, printErr, quit, read, readbuffer or scriptArgs for the engine's own, and would
// make console.log print through a host's `print`, or exit through its `quit`: these names,
// declared here, are the module's own and stay undefined.
// eslint-disable-next-line no-unused-vars
var print, printErr, quit, read, readbuffer, scriptArgs;
