import type { Transform } from 'node:stream';

/** The file types stpconv converts, as their names' extensions say them, in any letter case. */
export type FileType = 'ztp' | 'wtw' | 'typ' | 'csv' | 'ZTP' | 'WTW' | 'TYP' | 'CSV' | (string & {});

/** Why a file's rule made nothing of a line. */
export type PassOverReason = 'no-separator' | 'short-key' | 'separator-last' | 'empty-body' | 'no-second-line';

/** A line the file's rule passed over: one of the first ten. */
export interface PassedOverLine {
  /** The line's number in the file, from 1. */
  number: number;
  /** The line's text as the rules see it: its bytes up to its first NUL, without its LF. */
  text: Buffer;
  /** Only the start of the text is given (the first 200 bytes). */
  cut: boolean;
  reason: PassOverReason;
  /** The reason in a few words, as the page shows it, such as "no comma". */
  why: string;
  /** A NUL ended the line's text: the bytes after it are not the line's, for the rules or here. */
  textEndsAtNul: boolean;
}

/** What a person converting the file should know of its bytes, which its output does not show. */
export interface InputNote {
  /**
   * 'lf-alone': lines that end in LF alone, each losing a real character; 'cr-alone': lines that
   * end in CR alone, which ran together; 'nul': lines whose text a NUL ends; 'utf8-bom': a UTF-8
   * byte-order mark, part of the first line's text; 'wide': the file is in UTF-16 or UTF-32 (then
   * the only note).
   */
  name: 'lf-alone' | 'cr-alone' | 'nul' | 'utf8-bom' | 'wide';
  /** What happened, with how many lines where it counts them, and one thing to do, as the page shows it. */
  words: string;
}

export interface ConversionSummary {
  /** How many lines the rule passed over, in all. */
  passedOverCount: number;
  /** The first of them, with why. */
  passedOver: PassedOverLine[];
  /** What else to know of the input; the output is the program's bytes whatever these say. */
  notes: InputNote[];
}

export interface Conversion extends ConversionSummary {
  /** The .stp file's bytes, as the program writes them. */
  output: Buffer;
}

export interface FileConversion<Path extends string | Buffer = string | Buffer> extends ConversionSummary {
  /** Where the .stp file was written: the input's path with its extension replaced by .stp, of the kind of path given. */
  outputPath: Path;
  /** How many bytes it holds. */
  outputBytes: number;
}

export interface ConvertOptions {
  /** Aborts the conversion: it rejects with an Error named 'AbortError' (code 'ABORT_ERR'). */
  signal?: AbortSignal;
  /**
   * The longest line, in bytes before its LF, the conversion takes; 0 (the default) for any. A
   * longer line fails it with ERR_STPCONV_LINE_TOO_LONG: for input from untrusted sources.
   */
  longestLine?: number;
}

/**
 * What a conversion rejects with, besides an AbortError and a TypeError (code
 * 'ERR_INVALID_ARG_TYPE') for arguments of the wrong kind. The message is the program's, such as
 * "FAILED TO RECOGNIZE FILE TYPE: TXT"; it names a file only where there is one (convertFile).
 */
export interface StpconvError extends Error {
  code:
    | 'ERR_STPCONV_OPEN'          // FAILED TO OPEN FILE: the input could not be opened or read at all
    | 'ERR_STPCONV_UNKNOWN_TYPE'  // FAILED TO RECOGNIZE FILE TYPE: not one of the four types
    | 'ERR_STPCONV_CREATE'        // FAILED TO CREATE FILE : the output could not be made
    | 'ERR_STPCONV_READ'          // FAILED TO READ FILE: reading the input failed part-way
    | 'ERR_STPCONV_WRITE'         // FAILED TO WRITE FILE : writing the output failed
    | 'ERR_STPCONV_MEMORY'        // OUT OF MEMORY: more of a line to hold than the module can (about 4 GiB)
    | 'ERR_STPCONV_LINE_TOO_LONG'; // LINE TOO LONG: a line longer than the longestLine option allows
  /** The error underneath, where there is one (Node's own, for a file). */
  cause?: unknown;
}

/**
 * Converts the whole of one file's bytes, letting the event loop run between pieces of a large
 * one. Rejects with a StpconvError.
 */
export function convert(input: Uint8Array | ArrayBuffer | ArrayBufferView, type: FileType, options?: ConvertOptions): Promise<Conversion>;

/**
 * Converts a file that arrives in chunks (a Node stream, or any iterable of bytes), handing each
 * part of the output to `onOutput` as it is made; the parts are the program's bytes in order. A
 * promise `onOutput` returns is waited for before the next part comes, so a slow destination
 * holds the conversion back. If `onOutput` throws or rejects, or the source fails, the
 * conversion ends, the source is closed, and the promise rejects with that error. Resolves once
 * the source has ended and its last line is converted.
 */
export function convertStream(
  source: AsyncIterable<Uint8Array | ArrayBuffer> | Iterable<Uint8Array | ArrayBuffer>,
  type: FileType,
  onOutput: (bytes: Buffer) => void | Promise<void>,
  options?: ConvertOptions,
): Promise<ConversionSummary>;

/** A Transform stream of the input's bytes into the .stp bytes, for pipeline(). */
export interface ConvertStream extends Transform {
  /** The lines passed over, once the stream has ended; null until then. */
  summary: ConversionSummary | null;
  on(event: 'summary', listener: (summary: ConversionSummary) => void): this;
  on(event: string | symbol, listener: (...args: any[]) => void): this;
}

/** Makes a ConvertStream for one file of the type given. Text written into it is refused. */
export function createConvertStream(type: FileType, options?: ConvertOptions): ConvertStream;

/**
 * Converts a file as the stpconv command does: the type from its name's extension, the .stp
 * written beside it (through a symbolic link, as the command writes it). The .stp appears only
 * once it is complete, replacing an older one: a failure or an abort leaves the folder as it was.
 */
export function convertFile(path: string | URL, options?: ConvertOptions): Promise<FileConversion<string>>;
export function convertFile(path: Buffer, options?: ConvertOptions): Promise<FileConversion<Buffer>>;
