at 4415 cursor 10 11
line 1 of a file longer than the screen, with some words to wrap around
line 2 of a file longer than the screen, with some words to wrap around
line 3 of a file longer than the screen, with some words to wrap around
line 4 of a file longer than the screen, with some words to wrap around
line 5 of a file longer than the screen, with some words to wrap around
line 6 of a file longer than the screen, with some words to wrap around
line 7 of a file longer than the screen, with some words to wrap around
line 8 of a file longer than the screen, with some words to wrap around
line 9 of a file longer than the screen, with some words to wrap around
line 10 of a file longer than the screen, with some words to wrap around
line 11 of a file longer than the screen, with some words to wrap around
a new line
line 13 of a file longer than the screen, with some words to wrap around
line 14 of a file longer than the screen, with some words to wrap around
line 15 of a file longer than the screen, with some words to wrap around
line 16 of a file longer than the screen, with some words to wrap around
line 17 of a file longer than the screen, with some words to wrap around
line 18 of a file longer than the screen, with some words to wrap around
line 19 of a file longer than the screen, with some words to wrap around
line 20 of a file longer than the screen, with some words to wrap around
line 21 of a file longer than the screen, with some words to wrap around
line 22 of a file longer than the screen, with some words to wrap around
line 23 of a file longer than the screen, with some words to wrap around
-- INSERT --
at 4573 cursor 0 2
before vim
after vim






















