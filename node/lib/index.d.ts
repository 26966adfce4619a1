/** The file types stpconv converts, as their names' extensions say them. */
export type FileType = 'ztp' | 'wtw' | 'typ' | 'csv' | (string & {});

/** Why a file's rule made nothing of a line. */
export type PassOverReason = 'no-separator' | 'short-key' | 'separator-last' | 'empty-body' | 'no-second-line';

/** A line the file's rule passed over: one of the first few. */
export interface PassedOverLine {
  /** The line's number in the file, from 1. */
  number: number;
  /** The line's bytes, up to any NUL, without its LF; only its start where `cut` is true. */
  text: Uint8Array;
  cut: boolean;
  reason: PassOverReason;
  /** The reason in a few words, as the page shows it. */
  why: string;
}

export interface ConversionSummary {
  /** How many lines the rule passed over, in all. */
  passedOverCount: number;
  /** The first of them, with why. */
  passedOver: PassedOverLine[];
}

export interface Conversion extends ConversionSummary {
  /** The .stp file's bytes, as the program writes them. */
  output: Buffer;
}

/**
 * Converts the whole of one file's bytes. Rejects with the program's message (for example
 * "FAILED TO RECOGNIZE FILE TYPE: TXT" for `txt`) when it cannot.
 */
export function convert(input: Uint8Array | ArrayBuffer, type: FileType): Promise<Conversion>;

/**
 * Converts a file that arrives in chunks (a Node stream, or any iterable of bytes), handing each
 * part of the output to `onOutput` as it is made; the output's parts are the program's bytes in
 * order. Resolves once the source has ended and its last line is converted.
 */
export function convertStream(
  source: AsyncIterable<Uint8Array | ArrayBuffer> | Iterable<Uint8Array | ArrayBuffer>,
  type: FileType,
  onOutput: (bytes: Uint8Array) => void,
): Promise<ConversionSummary>;
