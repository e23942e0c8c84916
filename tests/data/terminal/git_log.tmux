at 1554 cursor 0 23
| * commit f89c05ed839dc5f1def3a1570238f9d33c7614ab
| | Author: Ann <ann@example.invalid>
| | Date:   Thu Jan 4 10:00:00 2024 +0000
| |
| |     Feature work 3
| |
* | commit 678f0a94b2bacb0b477b54d220bb5a45e7719044
|/  Author: Ann <ann@example.invalid>
|   Date:   Sat Jan 6 10:00:00 2024 +0000
|
|       Fix on main 5
|
* commit 71bfea983ac91638746e71611a4b88d622861724
| Author: Ann <ann@example.invalid>
| Date:   Wed Jan 3 10:00:00 2024 +0000
|
|     Add the parser 2
|
* commit cc94ca2aac30a2a09a83c2f280c99ca0aa1ceaa2
  Author: Ann <ann@example.invalid>
  Date:   Tue Jan 2 10:00:00 2024 +0000

      Start 1

