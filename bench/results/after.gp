set terminal pngcairo size 1920,560 font 'sans,11'
set output 'after.png'
set multiplot layout 1,4 title 'Wall time against n (median; timeout 20 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:60]
$d_knapsack_0 << EOD
10 0.00248154
15 0.00206877
20 0.00238492
25 0.00245668
30 0.00385366
35 0.00284174
40 0.00275898
45 0.00392758
50 0.00314874
55 0.00626528
60 0.00484485
70 0.0142657
80 0.00718842
100 0.0535806
EOD
$d_knapsack_1 << EOD
10 0.0032973
15 0.00234358
20 0.00311502
25 0.00567397
30 0.00992998
35 0.00537412
40 0.00407519
45 0.00723136
50 0.0065599
55 0.0124735
60 0.0127855
70 0.0168842
80 0.0189773
100 0.0306596
EOD
$d_knapsack_2 << EOD
10 0.0200439
15 0.0158511
20 0.08632
25 0.0530374
30 0.370123
35 0.0474009
40 0.0461535
45 0.069626
50 0.0506019
55 0.100425
60 0.0592863
70 0.0851788
80 0.0663571
100 0.289502
EOD
$d_knapsack_3 << EOD
10 0.00472904
15 0.00489865
20 0.0045456
25 0.0131156
30 0.020384
35 0.0120279
40 0.0156229
45 0.0264261
50 0.0296023
55 0.0729572
60 0.0315216
70 0.0951482
80 0.0847934
100 0.47588
EOD
$d_knapsack_4 << EOD
10 0.0145231
15 0.0119168
20 0.0318448
25 0.0575505
30 0.129328
35 0.061681
40 0.0526699
45 0.0737165
50 0.0554236
55 0.117278
60 0.112117
70 0.0959369
80 0.0615278
100 0.580405
EOD
$d_knapsack_5 << EOD
10 0.259352
15 0.403875
20 0.29622
25 0.311647
30 0.495326
35 0.435338
40 0.394605
45 0.52146
50 0.419802
55 0.503684
60 0.469026
70 0.518772
80 0.37555
100 0.763024
EOD
$d_knapsack_6 << EOD
10 0.004062
15 0.003589
20 0.024134
25 0.040257
30 0.199942
35 0.119745
40 0.075794
45 0.161675
50 0.066221
55 0.171871
60 0.197089
70 0.261359
80 0.123394
100 0.537753
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_knapsack10_0 << EOD
60 0.0109104
70 0.0471519
80 0.00761515
100 0.0881258
EOD
$d_knapsack10_1 << EOD
60 0.0107185
70 0.0400234
80 0.0147484
100 0.027265
EOD
$d_knapsack10_2 << EOD
60 0.0793371
70 0.278406
80 0.0516391
100 0.0890515
EOD
$d_knapsack10_3 << EOD
60 0.0881781
70 0.0810984
80 0.086934
100 0.460921
EOD
$d_knapsack10_4 << EOD
60 0.120469
70 0.498461
80 0.0974953
100 0.228704
EOD
$d_knapsack10_5 << EOD
60 0.413006
70 0.760402
80 0.511012
100 0.510942
EOD
$d_knapsack10_6 << EOD
60 0.205853
70 0.519247
80 0.280136
100 0.287381
EOD
set title 'knapsack10'
plot $d_knapsack10_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack10_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack10_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack10_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack10_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack10_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack10_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00214058
15 0.00196164
20 0.0021354
25 0.00195829
30 0.00208911
35 0.00212338
40 0.00217354
45 0.002263
50 0.0028717
55 0.00297144
60 0.00325598
65 0.00270018
70 0.00264775
75 0.00369313
80 0.00350822
100 0.00548918
EOD
$d_covering_1 << EOD
10 0.00245205
15 0.00184911
20 0.00246759
25 0.00225278
30 0.0020924
35 0.00295497
40 0.00247781
45 0.00233915
50 0.00386893
55 0.00373242
60 0.00390402
65 0.00302497
70 0.00376927
75 0.00471068
80 0.00547327
100 0.00875778
EOD
$d_covering_2 << EOD
10 0.0100735
15 0.00944121
20 0.011628
25 0.00972028
30 0.0153013
35 0.0123356
40 0.0121891
45 0.0112198
50 0.0360247
55 0.012209
60 0.0163438
65 0.0133548
70 0.0394788
75 0.0196101
80 0.0136935
100 0.0313616
EOD
$d_covering_3 << EOD
10 0.00280527
15 0.00290766
20 0.00339847
25 0.00327386
30 0.00324104
35 0.00348131
40 0.00328627
45 0.00345561
50 0.00367399
55 0.00416069
60 0.00517862
65 0.00400743
70 0.00450312
75 0.00653277
80 0.00661215
100 0.00929773
EOD
$d_covering_4 << EOD
10 0.0045779
15 0.00464267
20 0.0062996
25 0.00533403
30 0.00767794
35 0.00590472
40 0.0063049
45 0.00766832
50 0.010877
55 0.00743352
60 0.0113894
65 0.00893013
70 0.0119836
75 0.0138886
80 0.0138986
100 0.025065
EOD
$d_covering_5 << EOD
10 0.212786
15 0.20828
20 0.207623
25 0.221062
30 0.241921
35 0.209225
40 0.251191
45 0.247307
50 0.246184
55 0.279832
60 0.245884
65 0.226575
70 0.251375
75 0.350505
80 0.351825
100 0.277381
EOD
$d_covering_6 << EOD
10 0.001429
15 0.002203
20 0.002064
25 0.001938
30 0.002825
35 0.002143
40 0.005191
45 0.003245
50 0.009222
55 0.00281
60 0.002694
65 0.00264
70 0.00986
75 0.004561
80 0.007625
100 0.012446
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_covering_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_covering_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00242324
15 0.00265824
20 0.00394438
25 0.00216642
30 0.402082
EOD
$d_mixed_1 << EOD
10 0.00303565
15 0.00394674
20 0.00593783
25 0.00320797
30 0.173377
EOD
$d_mixed_2 << EOD
10 0.0175192
15 0.16771
20 0.138139
25 0.0222359
30 1.16116
EOD
$d_mixed_3 << EOD
10 0.00354017
15 0.00481058
20 0.00663537
25 0.00427735
30 1.25726
EOD
$d_mixed_4 << EOD
10 0.0122102
15 0.138934
20 0.231467
25 0.0534624
30 2.9882
EOD
$d_mixed_5 << EOD
10 0.248471
15 0.297094
20 0.321178
25 0.24628
30 3.10411
EOD
$d_mixed_6 << EOD
10 0.002979
15 0.023806
20 0.06476
25 0.009768
30 2.85694
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_mixed_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_mixed_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
unset multiplot
