// The engine, compiled to WebAssembly (mirolan-engine.js), and what every
// module of the page shares: its calls with bytes and strings carried across
// its memory, the strip's layout, the document's state. Every rule of the
// glyphs is the engine's; the other modules read and write the files the
// browser hands them, draw the engine's buffers and ask the user. Nothing
// leaves the machine: no request is made after the page loads.

// The engine's script is deferred as this module is, and runs before it.
export const engine = await createMirolanEngine();

export const $ = (id) => document.getElementById(id);
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

// The engine's functions, with bytes and strings carried across its memory.
export const E = {
  call(name, ...args) {
    return engine['_web_' + name](...args);
  },
  text(pointer) {
    if (!pointer) return '';
    const heap = engine.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) ++end;
    return fromUtf8.decode(heap.subarray(pointer, end));
  },
  bytes(pointer, length) {
    return engine.HEAPU8.slice(pointer, pointer + length);
  },
  // A file's bytes read into the engine's memory a piece at a time, so that
  // the page never holds a second whole copy of them: an input for
  // withInputs, which frees it.
  async fileInput(file) {
    const length = file.size;
    const pointer = engine._malloc(Math.max(length, 1));
    if (!pointer) throw new Error('Недостаточно памяти');
    try {
      const Piece = 1 << 20;
      for (let at = 0; at < length; at += Piece) {
        const piece = new Uint8Array(await file.slice(at, Math.min(at + Piece, length)).arrayBuffer());
        // Read again for each piece: the engine's memory may have grown.
        engine.HEAPU8.set(piece, pointer + at);
      }
    } catch (error) {
      engine._free(pointer);
      throw error;
    }
    return { pointer, length };
  },
  // Calls `name` with `inputs` (byte arrays, strings, and files fileInput
  // read) in the engine's memory, then frees them. Returns what the function
  // returned.
  withInputs(name, inputs, ...rest) {
    const pointers = [];
    const args = [];
    try {
      for (const input of inputs) {
        if (input.pointer !== undefined) {
          pointers.push(input.pointer);
          args.push(input.pointer, input.length);
          continue;
        }
        const bytes = typeof input === 'string' ? utf8.encode(input + '\0') : input;
        const pointer = engine._malloc(Math.max(bytes.length, 1));
        if (!pointer) throw new Error('Недостаточно памяти');
        pointers.push(pointer);
        engine.HEAPU8.set(bytes, pointer);
        args.push(pointer);
        if (typeof input !== 'string') args.push(bytes.length);
      }
      return E.call(name, ...args, ...rest);
    } finally {
      for (const pointer of pointers) engine._free(pointer);
    }
  },
  message() {
    return E.text(E.call('message'));
  },
  // A message about a file in the engine's one shape.
  fileMessage(verb, name, reason) {
    E.withInputs('compose', [name, reason], verb);
    return E.message();
  },
};

export const Layout = {
  offset: E.call('block_offset'),
  length: E.call('block_length'),
  stripWidth: E.call('strip_width'),
  stripHeight: E.call('strip_height'),
  zoomWidth: E.call('zoom_width'),
  zoomHeight: E.call('zoom_height'),
  zoomFactor: E.call('zoom_factor'),
  scratchWidth: E.call('scratch_width'),
  scratchHeight: E.call('scratch_height'),
  cellWidth: E.call('cell_width'),
};
Layout.end = Layout.offset + Layout.length;

export const Verb = { Open: 1, Read: 2, Write: 3, LoadPicture: 4, WritePicture: 5 };
export const State = { CanUndo: 1, CanRedo: 2, Unsaved: 4, Nudges: 8, Opened: 16, LooksLikeFirmware: 32 };
export const Title = 'Mirolan v1.0';

// A failure the page explains in its own words, shown as it is.
export class Refusal extends Error {}

export function state() {
  return E.call('state');
}
