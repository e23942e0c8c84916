at 5797 cursor 67 13
********************************************************************************
*++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+        EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE        +*
*+        E                                                          E        +*
*+        E The screen should be cleared,  and have an unbroken bor- E        +*
*+        E der of *'s and +'s around the edge,   and exactly in the E        +*
*+        E middle  there should be a frame of E's around this  text E        +*
*+        E with  one (1) free position around it.    Push <RETURN>  E        +*
*+        E                                                          E        +*
*+        EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE        +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*+                                                                            +*
*++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++*
********************************************************************************
at 13227 cursor 13 14
********************************************************************************
*++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++*
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                  EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE*
*+                                  E
                                    EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE*
 The screen should be cleared,  and hader of *'s and +'s around the edge,   and
exactly in the                        middle  there should be a frame of E's aro
und this  text                        with  one (1) free position around it.
Push <RETURN>                                             EEEEEEEEEEEEEEEEEEEEE*
                                                          EEEEEEEEEEEEEEEEEEEEE*
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
*+                                                                             *
++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++ *
********************************************************************************
at 14002 cursor 13 21
Test of autowrap, mixing control and print characters.
The left/right margins should have letters in order:
M                                                                              m
N
n
O                                                                              o
P                                                                              p
Q                                                                              q
R
r
S                                                                              s
T                                                                              t
U                                                                              u
V
v
W                                                                              w
X                                                                              x
Y                                                                              y
Z
z

Push <RETURN>


at 14811 cursor 13 21
Test of autowrap, mixing control and print characters.
The left/right margins should have letters in order:
M                                                                              m
N
n
O                                                                              o
P                                                                              p
Q                                                                              q
R
r
S                                                                              s
T                                                                              t
U                                                                              u
V
v
W                                                                              w
X                                                                              x
Y                                                                              y
Z
z

Push <RETURN>


at 15148 cursor 13 8
Test of cursor-control characters inside ESC sequences.
Below should be four identical lines:

A B C D E F G H I
A B C D E F G H I
A B C D E F G H I
A B C D E F G H I

Push <RETURN>















at 15960 cursor 13 19
Test of leading zeros in ESC sequences.
Two lines below you should see the sentence "This is a correct sentence".

This is a correct sentence















Push <RETURN>




at 17175 cursor 13 7
********************************************************************************
********************************************************************************
********************************************************************************

This should be three identical lines of *'s completely filling
the top of the screen without any empty lines between.
(Test of WRAP AROUND mode setting.)
Push <RETURN>
















at 17675 cursor 35 4
      *     *     *     *     *     *     *     *     *     *     *     *     *
      *     *     *     *     *     *     *     *     *     *     *     *     *

Test of TAB setting/resetting. These two lines
should look the same. Push <RETURN>



















at 18837 cursor 74 19
12345678901234567890123456789012345678901234567890123456789012345678901234567890
123456789012345678901234567890123456789012345678901
  This is 132 column mode, light background.
   This is 132 column mode, light background.
    This is 132 column mode, light background.
     This is 132 column mode, light background.
      This is 132 column mode, light background.
       This is 132 column mode, light background.
        This is 132 column mode, light background.
         This is 132 column mode, light background.
          This is 132 column mode, light background.
           This is 132 column mode, light background.
            This is 132 column mode, light background.
             This is 132 column mode, light background.
              This is 132 column mode, light background.
               This is 132 column mode, light background.
                This is 132 column mode, light background.
                 This is 132 column mode, light background.
                  This is 132 column mode, light background.
                   This is 132 column mode, light background.Push <RETURN>




at 19812 cursor 73 19
1234567890123456789012345678901234567890123456789012345678901234567890123456789

  This is 80 column mode, light background.
   This is 80 column mode, light background.
    This is 80 column mode, light background.
     This is 80 column mode, light background.
      This is 80 column mode, light background.
       This is 80 column mode, light background.
        This is 80 column mode, light background.
         This is 80 column mode, light background.
          This is 80 column mode, light background.
           This is 80 column mode, light background.
            This is 80 column mode, light background.
             This is 80 column mode, light background.
              This is 80 column mode, light background.
               This is 80 column mode, light background.
                This is 80 column mode, light background.
                 This is 80 column mode, light background.
                  This is 80 column mode, light background.
                   This is 80 column mode, light background.Push <RETURN>




at 20956 cursor 73 19
12345678901234567890123456789012345678901234567890123456789012345678901234567890
123456789012345678901234567890123456789012345678901
  This is 132 column mode, dark background.
   This is 132 column mode, dark background.
    This is 132 column mode, dark background.
     This is 132 column mode, dark background.
      This is 132 column mode, dark background.
       This is 132 column mode, dark background.
        This is 132 column mode, dark background.
         This is 132 column mode, dark background.
          This is 132 column mode, dark background.
           This is 132 column mode, dark background.
            This is 132 column mode, dark background.
             This is 132 column mode, dark background.
              This is 132 column mode, dark background.
               This is 132 column mode, dark background.
                This is 132 column mode, dark background.
                 This is 132 column mode, dark background.
                  This is 132 column mode, dark background.
                   This is 132 column mode, dark background.Push <RETURN>




at 21913 cursor 72 19
1234567890123456789012345678901234567890123456789012345678901234567890123456789

  This is 80 column mode, dark background.
   This is 80 column mode, dark background.
    This is 80 column mode, dark background.
     This is 80 column mode, dark background.
      This is 80 column mode, dark background.
       This is 80 column mode, dark background.
        This is 80 column mode, dark background.
         This is 80 column mode, dark background.
          This is 80 column mode, dark background.
           This is 80 column mode, dark background.
            This is 80 column mode, dark background.
             This is 80 column mode, dark background.
              This is 80 column mode, dark background.
               This is 80 column mode, dark background.
                This is 80 column mode, dark background.
                 This is 80 column mode, dark background.
                  This is 80 column mode, dark background.
                   This is 80 column mode, dark background.Push <RETURN>




at 24844 cursor 13 11











Push <RETURN>
Soft scroll down region [12..13] size 2 Line 29











at 27760 cursor 13 0
Push <RETURN>
Soft scroll down region [1..24] size 24 Line 29
Soft scroll down region [1..24] size 24 Line 28
Soft scroll down region [1..24] size 24 Line 27
Soft scroll down region [1..24] size 24 Line 26
Soft scroll down region [1..24] size 24 Line 25
Soft scroll down region [1..24] size 24 Line 24
Soft scroll down region [1..24] size 24 Line 23
Soft scroll down region [1..24] size 24 Line 22
Soft scroll down region [1..24] size 24 Line 21
Soft scroll down region [1..24] size 24 Line 20
Soft scroll down region [1..24] size 24 Line 19
Soft scroll down region [1..24] size 24 Line 18
Soft scroll down region [1..24] size 24 Line 17
Soft scroll down region [1..24] size 24 Line 16
Soft scroll down region [1..24] size 24 Line 15
Soft scroll down region [1..24] size 24 Line 14
Soft scroll down region [1..24] size 24 Line 13
Soft scroll down region [1..24] size 24 Line 12
Soft scroll down region [1..24] size 24 Line 11
Soft scroll down region [1..24] size 24 Line 10
Soft scroll down region [1..24] size 24 Line 9
Soft scroll down region [1..24] size 24 Line 8
Soft scroll down region [1..24] size 24 Line 7
at 30682 cursor 13 11











Push <RETURN>
Jump scroll down region [12..13] size 2 Line 29











at 33598 cursor 13 0
Push <RETURN>
Jump scroll down region [1..24] size 24 Line 29
Jump scroll down region [1..24] size 24 Line 28
Jump scroll down region [1..24] size 24 Line 27
Jump scroll down region [1..24] size 24 Line 26
Jump scroll down region [1..24] size 24 Line 25
Jump scroll down region [1..24] size 24 Line 24
Jump scroll down region [1..24] size 24 Line 23
Jump scroll down region [1..24] size 24 Line 22
Jump scroll down region [1..24] size 24 Line 21
Jump scroll down region [1..24] size 24 Line 20
Jump scroll down region [1..24] size 24 Line 19
Jump scroll down region [1..24] size 24 Line 18
Jump scroll down region [1..24] size 24 Line 17
Jump scroll down region [1..24] size 24 Line 16
Jump scroll down region [1..24] size 24 Line 15
Jump scroll down region [1..24] size 24 Line 14
Jump scroll down region [1..24] size 24 Line 13
Jump scroll down region [1..24] size 24 Line 12
Jump scroll down region [1..24] size 24 Line 11
Jump scroll down region [1..24] size 24 Line 10
Jump scroll down region [1..24] size 24 Line 9
Jump scroll down region [1..24] size 24 Line 8
Jump scroll down region [1..24] size 24 Line 7
at 33757 cursor 73 22

Origin mode test. This line should be at the bottom of the screen.




















This line should be the one above the bottom of the screen. Push <RETURN>

at 33904 cursor 59 0
This line should be at the top of the screen. Push <RETURN>






















Origin mode test. This line should be at the bottom of the screen.
at 34485 cursor 30 22
                   Graphic rendition test pattern:


vanilla                                bold

     underline                              bold underline

blink                                  bold blink

     underline blink                        bold underline blink

negative                               bold negative

     underline negative                     bold underline negative

blink negative                         bold blink negative

     underline blink negative               bold underline blink negative




Dark background. Push <RETURN>

at 34532 cursor 31 22
                   Graphic rendition test pattern:


vanilla                                bold

     underline                              bold underline

blink                                  bold blink

     underline blink                        bold underline blink

negative                               bold negative

     underline negative                     bold underline negative

blink negative                         bold blink negative

     underline blink negative               bold underline blink negative




Light background. Push <RETURN>

