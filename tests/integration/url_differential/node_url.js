// Parses each [input, base] pair of the JSON file given as argument with Node's URL and
// prints the hrefs as a JSON array, null where parsing fails.
'use strict';
const fs = require('fs');

const pairs = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const hrefs = pairs.map(([input, base]) => {
  try {
    return base === null ? new URL(input).href : new URL(input, base).href;
  } catch {
    return null;
  }
});
process.stdout.write(JSON.stringify(hrefs));
