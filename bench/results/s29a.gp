set terminal pngcairo size 1920,560 font 'sans,11'
set output 's29a.png'
set multiplot layout 1,4 title 'Wall time against n (median; timeout 20 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:60]
$d_knapsack_0 << EOD
10 0.00132537
15 0.00127282
20 0.0013598
25 0.00156238
30 0.0041753
35 0.00205331
40 0.0023158
45 0.00256702
50 0.0022711
55 0.00437732
60 0.00423905
70 0.0093608
80 0.00594099
100 0.0182663
EOD
$d_knapsack_1 << EOD
10 0.00318296
15 0.00283773
20 0.00354399
25 0.0067501
30 0.0126386
35 0.00584123
40 0.00474326
45 0.00641675
50 0.00559362
55 0.0109009
60 0.0160468
70 0.0185089
80 0.0204164
100 0.0371552
EOD
$d_knapsack_2 << EOD
10 0.0213379
15 0.0200478
20 0.0696032
25 0.0647258
30 0.49734
35 0.0491774
40 0.0454247
45 0.0613583
50 0.0466544
55 0.102317
60 0.0730309
70 0.0900963
80 0.0758982
100 0.481921
EOD
$d_knapsack_3 << EOD
10 0.00342569
15 0.00389892
20 0.00602369
25 0.01202
30 0.0252445
35 0.0145287
40 0.0163916
45 0.0258429
50 0.0262098
55 0.0450274
60 0.056899
70 0.115574
80 0.0905216
100 0.74463
EOD
$d_knapsack_4 << EOD
10 0.0119064
15 0.0122727
20 0.0244463
25 0.0595903
30 0.174363
35 0.0657064
40 0.0629039
45 0.0699149
50 0.0535914
55 0.121795
60 0.138436
70 0.162522
80 0.0678075
100 0.84481
EOD
$d_knapsack_5 << EOD
10 0.418832
15 0.316195
20 0.317932
25 0.4417
30 0.428747
35 0.396817
40 0.311671
45 0.455998
50 0.4425
55 0.601403
60 0.744878
70 0.690647
80 0.620776
100 1.1999
EOD
$d_knapsack_6 << EOD
10 0.00554
15 0.003228
20 0.027352
25 0.058524
30 0.176592
35 0.104198
40 0.053372
45 0.146477
50 0.068282
55 0.184772
60 0.317232
70 0.339072
80 0.200273
100 0.824576
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_knapsack10_0 << EOD
60 0.00713422
70 0.0144765
80 0.00649477
100 0.0142757
EOD
$d_knapsack10_1 << EOD
60 0.0151499
70 0.0602586
80 0.0174671
100 0.0282586
EOD
$d_knapsack10_2 << EOD
60 0.129519
70 0.412791
80 0.0727728
100 0.126991
EOD
$d_knapsack10_3 << EOD
60 0.134937
70 0.141128
80 0.147676
100 0.55491
EOD
$d_knapsack10_4 << EOD
60 0.132666
70 0.778897
80 0.158775
100 0.382314
EOD
$d_knapsack10_5 << EOD
60 0.719395
70 1.09973
80 0.742774
100 0.77871
EOD
$d_knapsack10_6 << EOD
60 0.337802
70 0.702046
80 0.38279
100 0.388761
EOD
set title 'knapsack10'
plot $d_knapsack10_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack10_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack10_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack10_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack10_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_knapsack10_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_knapsack10_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00117924
15 0.00124206
20 0.00134545
25 0.00152303
30 0.00159781
35 0.00161711
40 0.001635
45 0.00174419
50 0.00198075
55 0.00186753
60 0.00192993
65 0.00204394
70 0.00218345
75 0.00224755
80 0.00238401
100 0.00334653
EOD
$d_covering_1 << EOD
10 0.00293961
15 0.00307069
20 0.00310671
25 0.00334862
30 0.00360586
35 0.00345709
40 0.00374005
45 0.00379485
50 0.00423855
55 0.00379928
60 0.00430403
65 0.0045401
70 0.0056942
75 0.00493946
80 0.00490636
100 0.00657909
EOD
$d_covering_2 << EOD
10 0.0156373
15 0.014944
20 0.0160484
25 0.0170406
30 0.0231963
35 0.0166848
40 0.0204097
45 0.0176069
50 0.0521622
55 0.0170306
60 0.0177761
65 0.0197072
70 0.0588337
75 0.0189953
80 0.0179752
100 0.0263647
EOD
$d_covering_3 << EOD
10 0.00296147
15 0.00291175
20 0.00310185
25 0.00325862
30 0.00357271
35 0.00339093
40 0.00363488
45 0.003873
50 0.00448337
55 0.00392083
60 0.00439209
65 0.00464511
70 0.00519496
75 0.00525701
80 0.0049282
100 0.00703914
EOD
$d_covering_4 << EOD
10 0.00997807
15 0.0088488
20 0.00970726
25 0.00953759
30 0.0119892
35 0.00978599
40 0.0125234
45 0.0110419
50 0.0152254
55 0.0104715
60 0.0109132
65 0.0113408
70 0.0144718
75 0.0115099
80 0.00934031
100 0.0170155
EOD
$d_covering_5 << EOD
10 0.389847
15 0.357085
20 0.351476
25 0.369228
30 0.363031
35 0.378144
40 0.286125
45 0.332113
50 0.392724
55 0.290905
60 0.266359
65 0.369472
70 0.298279
75 0.283974
80 0.272472
100 0.300938
EOD
$d_covering_6 << EOD
10 0.002572
15 0.003168
20 0.003172
25 0.003345
30 0.003914
35 0.003435
40 0.00533
45 0.003389
50 0.013775
55 0.003836
60 0.0033
65 0.004208
70 0.011601
75 0.003964
80 0.005585
100 0.014319
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_covering_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_covering_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00145573
15 0.00206853
20 0.00290256
25 0.00177357
30 0.111995
EOD
$d_mixed_1 << EOD
10 0.00274176
15 0.00585453
20 0.00676825
25 0.00541147
30 0.124296
EOD
$d_mixed_2 << EOD
10 0.0189998
15 0.209432
20 0.220193
25 0.035333
30 1.64851
EOD
$d_mixed_3 << EOD
10 0.00351459
15 0.00475795
20 0.00860168
25 0.0039252
30 1.18351
EOD
$d_mixed_4 << EOD
10 0.0118674
15 0.146829
20 0.296616
25 0.0803677
30 3.3294
EOD
$d_mixed_5 << EOD
10 0.278785
15 0.34352
20 0.370244
25 0.383072
30 3.65124
EOD
$d_mixed_6 << EOD
10 0.00399
15 0.031717
20 0.078773
25 0.013957
30 3.37292
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'symphony' noenhanced, $d_mixed_5 using 1:2 with linespoints lw 2 pt 9 lc rgb '#d62728' title 'highs' noenhanced, $d_mixed_6 using 1:2 with linespoints lw 2 pt 10 lc rgb '#1f77b4' title 'highs_solve' noenhanced, 20 with lines dt 2 lc 'black' notitle
unset multiplot
