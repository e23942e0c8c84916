// Writes, for each stream of the event-stream table, the data payloads that eventsource-parser yields
// when the whole stream is fed at once: { "<case name>": ["<data>", ...], ... }.
//   node event_stream_reference.js STREAMS.json OUT.json EVENTSOURCE_PARSER_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const [streamsFile, outFile, parserDir] = process.argv.slice(2);
const { createParser } = require(path.join(parserDir, 'dist', 'index.cjs'));

const cases = JSON.parse(fs.readFileSync(streamsFile, 'utf8')).cases;
const out = {};
for (const c of cases) {
  const payloads = [];
  const parser = createParser({ onEvent: (event) => payloads.push(event.data) });
  parser.feed(c.stream);
  out[c.name] = payloads;
}
fs.writeFileSync(outFile, JSON.stringify(out, null, 1));
