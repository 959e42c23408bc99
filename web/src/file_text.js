// A file's bytes as the editor's text and back. Sources are shown as UTF-8
// where they are, else byte by byte, so that every byte of a file goes
// back to the programs unchanged.
const utf8 = new TextDecoder('utf-8', { fatal: true });

/// {text, latin1}: the text, and whether it shows one character per byte.
export function decode(bytes) {
  try {
    return { text: utf8.decode(bytes), latin1: false };
  } catch {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return { text: s, latin1: true };
  }
}

export function encode(textValue, latin1) {
  if (!latin1) return new TextEncoder().encode(textValue);
  const bytes = new Uint8Array(textValue.length);
  for (let i = 0; i < textValue.length; i++) {
    const c = textValue.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63;
  }
  return bytes;
}

export function sameBytes(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/// `name` with "-2", "-3"... before its extension: the first name for
/// which `taken` is false.
export function copyName(name, taken) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '';
  for (let n = 2; ; n++) {
    const candidate = `${stem}-${n}${extension}`;
    if (!taken(candidate)) return candidate;
  }
}

/// Whether `name` can be a main source: includes and the programs'
/// outputs cannot.
export function isSource(name) {
  return !/\.(inc|cod|lbl|dmp)$/i.test(name);
}
