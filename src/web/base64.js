// Added after emscripten's runtime in the engine's script (--post-js), where
// this declaration takes the place of the runtime's own: the module comes in
// the script as base64, which the runtime turns into bytes one at a time in
// JavaScript, most of the engine's start. A browser that decodes base64
// itself does it at once; any other takes the runtime's way.
function intArrayFromBase64(s) {
  if (typeof Uint8Array.fromBase64 == 'function') return Uint8Array.fromBase64(s);
  var decoded = atob(s);
  var bytes = new Uint8Array(decoded.length);
  for (var i = 0; i < decoded.length; ++i) bytes[i] = decoded.charCodeAt(i);
  return bytes;
}
