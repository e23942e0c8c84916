// Writes what node's RegExp with the "u" flag finds for each case of the wrapper's dialect table.
//   node regex_reference.js TABLE.json OUTPUT
// Each line of OUTPUT: the case's name, a tab, then "error" (the pattern does not compile), "none" (no
// match from the case's start) or the groups of the first match, "start,end" in UTF-16 units and "-"
// for a group that took no part, separated by spaces.
'use strict';
const fs = require('fs');
const [table, output] = process.argv.slice(2);
const lines = [];
for (const c of JSON.parse(fs.readFileSync(table, 'utf8')).cases) {
  let answer;
  try {
    const re = new RegExp(c.pattern, 'dgu' + (c.flags || ''));
    re.lastIndex = c.from || 0;
    const m = re.exec(c.subject);
    answer = m ? m.indices.map((span) => (span ? span.join(',') : '-')).join(' ') : 'none';
  } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;
    answer = 'error';
  }
  lines.push(c.name + '\t' + answer);
}
fs.writeFileSync(output, lines.join('\n') + '\n');
