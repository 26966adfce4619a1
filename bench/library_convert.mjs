// Converts one file into another with the Node library's convertStream, as a program using it
// would: the input read as a stream, each part of the output written as it comes, waiting while
// the file's buffer is full. With --copy, the same loop copies the bytes instead, converting
// nothing: the floor for a Node program that streams a file. bench/node-speed times both beside
// the native program.
//
// Usage: node library_convert.mjs [--copy] PACKAGE_DIR INPUT OUTPUT   (the type is the input's extension)
import { once } from 'node:events';
import { createReadStream, createWriteStream } from 'node:fs';
import { createRequire } from 'node:module';

const copy = process.argv[2] === '--copy';
const [packageDir, input, output] = process.argv.slice(copy ? 3 : 2);
const { convertStream } = createRequire(import.meta.url)(packageDir);
const out = createWriteStream(output);
const write = async (bytes) => {
  if (!out.write(bytes)) await once(out, 'drain');
};
if (copy) {
  for await (const bytes of createReadStream(input)) await write(bytes);
} else {
  await convertStream(createReadStream(input), input.slice(input.lastIndexOf('.') + 1), write);
}
out.end();
await once(out, 'finish');
